#pragma once

// The program's answer to being asked to end: SIGINT, SIGTERM and SIGHUP on
// POSIX systems, Ctrl+C, Ctrl+Break and closing the console on Windows. The
// first request is turned into the signal interrupted() on the thread that
// made the watch: a command's port jobs then stop between two commands and
// say what their modems hold; the bench (watch) takes no new modem and lets
// the writes under way go to their end. A second request, whatever its
// signal, is turned into hurried(): a command's jobs then stop where they
// are, a command possibly half-sent, and the bench's writes stop before
// their next command; either way each job still reports what it wrote, so
// that the lines for modems already written reach standard output and the
// trail before the program ends. Requests after that change nothing. Before the watch is made, and
// after it is gone, nothing is under way and a second request ends the
// program at once.
//
// One watch per program: the system's handlers are process-wide.

#include <QObject>

namespace cli
{

// Takes the requests from the start of the program, before the watch is
// made; the first one is then delivered by the watch as soon as it exists.
void CatchInterruptsEarly();

class InterruptWatch : public QObject
{
    Q_OBJECT
public:
    explicit InterruptWatch(QObject *parent = nullptr);
    ~InterruptWatch() override;

    // The signal's number once the first request came, else 0.
    int signalNumber() const { return m_signal; }
    // A second request came.
    bool isHurried() const { return m_hurried; }

    // Takes a request on the watch's own thread; the system's handler
    // forwards to it.
    void deliver(int signalNumber);

signals:
    void interrupted(int signalNumber);
    // The second request: the wait is cut short, never the record.
    void hurried(int signalNumber);

private:
    int m_signal = 0;
    bool m_hurried = false;
};

} // namespace cli
