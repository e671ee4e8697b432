#pragma once

// Runs an operation of the session as a table of steps, one after another,
// each after its pause, by timers: the read, the send, the reset, a poll's
// tick, the closing pauses. Nothing waits: between two steps control is
// back in the event loop. Qt Core only.

#include "link/dispatchwake.h"
#include "link/transaction.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

// One row of an operation.
struct Step {
    Step(int pauseMs = 0, std::function<void()> act = {}, std::function<QByteArray()> command = {},
         std::function<void(bool)> judge = {})
        : pauseMs(pauseMs), act(std::move(act)), command(std::move(command)),
          judge(std::move(judge))
    {
    }
    // A row that reads and drops bytes instead of sending a command.
    static Step Draining(std::function<void()> act, std::function<int()> drain,
                         std::function<void(bool)> judge = {})
    {
        Step step(0, std::move(act), {}, std::move(judge));
        step.drain = std::move(drain);
        return step;
    }

    // The pause before the row, in milliseconds.
    int pauseMs = 0;
    // Runs once the pause is over: logs, checks, changes what the session
    // shows. It may end the operation early by replacing the rows to come
    // (StepRunner::replaceRest()); the row's command is then not sent.
    std::function<void()> act;
    // The command the row sends, built when its turn comes; a row without
    // one talks to nobody.
    std::function<QByteArray()> command;
    // Judges what the transaction brought: its verdict (the reply read in
    // full and ending in "OK" and two more bytes). It may replace the rows
    // to come, too.
    std::function<void(bool verdict)> judge;
    // Instead of a command: how many bytes to read and drop, counted when
    // the row's turn comes (the late end of a reply).
    std::function<int()> drain;
};

class StepRunner : public QObject
{
    Q_OBJECT
public:
    explicit StepRunner(Transaction &transaction, QObject *parent = nullptr);

    // Runs rows from the first; false (nothing run) while rows still run.
    bool run(QList<Step> rows);
    // The rows not begun yet give way to these: how a row ends its
    // operation early, or carries it on with rows decided on the spot.
    void replaceRest(QList<Step> rows);
    bool isRunning() const { return m_running; }

signals:
    // The last row has run; the runner takes new rows from here on.
    void done();

private:
    void next();
    void runRow();
    void onTransactionFinished(bool verdict);

    Transaction &m_transaction;
    QTimer m_pause;
    DispatchWake m_wake;
    QList<Step> m_rows;
    Step m_current;
    bool m_running = false;
    bool m_replaced = false;
};
