#include "link/pumpeddelay.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

void PumpedDelay(qint32 ms)
{
    if (ms <= 0)
        return;
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    if (!QAbstractEventDispatcher::instance()) {
        // The system's sleep may end a fraction of a millisecond early by
        // the clock the deadline runs on (seen under Wine); sleep again for
        // what is left.
        while (!deadline.hasExpired())
            QThread::msleep(ulong(deadline.remainingTime())); // rounded up
        return;
    }

#ifdef Q_OS_WIN
    // Windows' event dispatcher delivers posted events (a timer's tick
    // among them) only as it starts a pass, and then sleeps unless a window
    // message came in. A pass that ended on the message announcing a tick
    // leaves the tick itself to the next pass, which delivers it and then
    // sleeps with no timer left to wake it. So the thread sleeps in the
    // system's own wait, bounded by the end of this one, and a pass that
    // found messages is followed at once by another.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        const bool handled = dispatcher->processEvents(QEventLoop::AllEvents);
        // Rounded up to whole milliseconds; 0 once the wait is over.
        const qint64 leftMs = deadline.remainingTime();
        if (leftMs <= 0)
            return;
        if (handled)
            continue;
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(leftMs), QS_ALLINPUT,
                                    MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
    }
#else
    // Wakes the thread at the end of the wait; whatever arrives before is
    // handled as it comes. A handler run from here may wait in turn and
    // take this timer's tick inside its own wait, so it is started again
    // whenever it has gone off early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    do {
        if (!wake.isActive())
            wake.start(int(deadline.remainingTime())); // rounded up
        // Not a nested event loop: that one would leave at once on a quit
        // request, while this keeps waiting and leaves the request to the
        // main loop, which sees it once the handler that waits has returned.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } while (!deadline.hasExpired());
#endif
}
