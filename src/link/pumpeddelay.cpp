#include "link/pumpeddelay.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

void PumpedDelay(qint32 ms)
{
    if (ms <= 0)
        return;
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    if (!QAbstractEventDispatcher::instance()) {
        QThread::msleep(ulong(ms));
        return;
    }

    // Wakes the thread at the end of the wait; whatever arrives before is
    // handled as it comes. A handler run from here may wait in turn and
    // take this timer's tick inside its own wait, so it is started again
    // whenever it has gone off early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    do {
        if (!wake.isActive()) {
            const qint64 leftNs = deadline.remainingTimeNSecs();
            wake.start(int((leftNs + 999999) / 1000000));
        }
        // Not a nested event loop: that one would leave at once on a quit
        // request, while this keeps waiting and leaves the request to the
        // main loop, which sees it once the handler that waits has returned.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } while (!deadline.hasExpired());
}
