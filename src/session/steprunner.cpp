/*
 * Drives a queue of rows by timer and transaction signals: next() takes a row, runRow() acts and
 * starts its transaction, and onTransactionFinished() judges the result and calls next() again.
 * Rows with neither pause nor transaction chain directly within the same call.
 */
#include "session/steprunner.h"

StepRunner::StepRunner(Transaction &transaction, QObject *parent)
    : QObject(parent), m_transaction(transaction)
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &StepRunner::runRow);
    connect(&m_transaction, &Transaction::finished, this, &StepRunner::onTransactionFinished);
}

bool StepRunner::run(QList<Step> rows)
{
    if (m_running)
        return false;
    m_running = true;
    m_wake.start();
    m_rows = std::move(rows);
    next();
    return true;
}

void StepRunner::replaceRest(QList<Step> rows)
{
    // The current row is already out of the list, so an empty replacement makes the following
    // next() emit done().
    m_rows = std::move(rows);
    m_replaced = true;
}

void StepRunner::next()
{
    if (m_rows.isEmpty()) {
        // Cleared before done() is emitted, so a slot called directly can start new rows with
        // run().
        m_running = false;
        m_wake.stop();
        emit done();
        return;
    }
    m_current = m_rows.takeFirst();
    if (m_current.pauseMs > 0)
        m_pause.start(m_current.pauseMs);
    else
        runRow();
}

void StepRunner::runRow()
{
    // Reset for each row, so a replacement made by an earlier judge does not suppress this row's
    // command.
    m_replaced = false;
    if (m_current.act)
        m_current.act();
    if (!m_replaced) {
        // The runner alone talks through its transaction, so a start is
        // refused only by a programming error: the row then counts as
        // unanswered.
        if (m_current.command) {
            if (!m_transaction.start(m_current.command()))
                onTransactionFinished(false);
            return;
        }
        if (m_current.drain) {
            const int count = m_current.drain();
            if (!m_transaction.startRead(QByteArray(qMax(count, 0), '\0'), count))
                onTransactionFinished(false);
            return;
        }
    }
    next();
}

void StepRunner::onTransactionFinished(bool verdict)
{
    // Only the transactions this runner started are its to judge.
    if (!m_running)
        return;
    const Step row = m_current;
    if (row.judge)
        row.judge(verdict);
    next();
}
