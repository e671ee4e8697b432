#pragma once

// The simulated modem's line: a pseudo-terminal whose terminal side the
// program opens as its serial port, while the simulator reads and writes the
// other side from its serving thread. POSIX only.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>

class PseudoTerminal
{
public:
    // linkPath: when given, a symbolic link to the terminal side is made
    // there at every open().
    explicit PseudoTerminal(const QString &linkPath);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Opens a fresh pseudo-terminal, raw, and clears an earlier interrupt().
    // False, with everything closed again, when any step fails.
    bool open();
    // The terminal side's device path, once open() has succeeded.
    QString deviceName() const { return m_deviceName; }
    QString linkPath() const { return m_linkPath; }

    // Makes a read or pause under way give up at once, and every later one
    // too, until the next open(). Safe from any thread.
    void interrupt();
    bool interrupted() const { return m_interrupted; }

    // Closes both sides and removes the link: the program's port sees the
    // line hang up.
    void close();
    // The line drops whatever the program has not yet taken in when it
    // hangs up; this waits (a few seconds at most) until it has.
    void waitUntilTakenIn();
    // From the serving thread: interrupts it and closes both sides as
    // close() does. The wake-up channel stays until close().
    void hangUp();

    // What a real device's last close does to it: the exclusive use the
    // program asked for (TIOCEXCL) ends. A pseudo-terminal keeps that mode
    // for as long as its master side is open, so after a program that never
    // closed the port (it was killed) only root could open it again. Safe
    // from any thread.
    void releaseExclusiveUse();

    // Sleeps ms milliseconds; false when interrupted.
    bool pause(int ms);
    // Writes all of bytes, waiting while the program does not read; false
    // when the line closed or the wait was interrupted. Replies and
    // unsolicited writes never interleave.
    bool write(const QByteArray &bytes);
    // Waits for bytes from the program and reads up to size of them. Returns
    // how many came: 0 when the wait ended without any (woken, interrupted,
    // nothing there after all), -1 when waiting failed.
    qsizetype read(char *buffer, qsizetype size);

private:
    void removeLink();
    void closeLine();

    QString m_linkPath;
    QString m_deviceName;
    std::mutex m_writeMutex;
    int m_master = -1;
    // Our own handle on the terminal side: while it is open the master never
    // sees the line hang up, whether or not the program has the port open.
    int m_slave = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_interrupted{false};
};
