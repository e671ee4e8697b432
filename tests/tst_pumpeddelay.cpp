#include "link/pumpeddelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <limits>
#include <thread>

namespace
{

const QEvent::Type TickEvent = QEvent::Type(QEvent::User + 1);

// Counts the rounds of event processing: each tick it receives posts the
// next one, which can only be delivered by a later round.
class Ticker : public QObject
{
public:
    int ticks = 0;
    bool repost = false;

    void start() { QCoreApplication::postEvent(this, new QEvent(TickEvent)); }

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() != TickEvent)
            return;
        ++ticks;
        if (repost)
            start();
    }
};

} // namespace

class TestPumpedDelay : public QObject
{
    Q_OBJECT

private slots:
    void nothingProcessedWithoutDelay_data();
    void nothingProcessedWithoutDelay();

    void waitsItsWholeLength_data();
    void waitsItsWholeLength();

    void handlesEventsWhileItWaits_data();
    void handlesEventsWhileItWaits();

    void dispatchesPostedEventsAndDueTimers();
    void quitDoesNotCutTheWaitShort();
    void nestedWaitsEachLastTheirLength();
    void workerThreadHandlesItsOwnEvents();
    void everyShortWaitEnds_data();
    void everyShortWaitEnds();
    void threadWithoutEventLoopSleeps();
};

void TestPumpedDelay::nothingProcessedWithoutDelay_data()
{
    QTest::addColumn<qint32>("ms");

    QTest::newRow("zero") << 0;
    QTest::newRow("minus one") << -1;
    QTest::newRow("minus fifty") << -50;
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min();
}

void TestPumpedDelay::nothingProcessedWithoutDelay()
{
    QFETCH(qint32, ms);

    Ticker ticker;
    ticker.start();
    bool timerFired = false;
    QTimer::singleShot(0, &ticker, [&] { timerFired = true; });

    PumpedDelay(ms);

    QCOMPARE(ticker.ticks, 0);
    QVERIFY(!timerFired);
}

void TestPumpedDelay::waitsItsWholeLength_data()
{
    QTest::addColumn<qint32>("ms");

    QTest::newRow("1 ms") << 1;
    QTest::newRow("10 ms") << 10;
    QTest::newRow("just over 50 ms") << 51;
    QTest::newRow("120 ms") << 120;
    QTest::newRow("200 ms") << 200;
}

void TestPumpedDelay::waitsItsWholeLength()
{
    QFETCH(qint32, ms);

    // Events arriving all the time do not end the wait early.
    Ticker ticker;
    ticker.repost = true;
    ticker.start();
    QElapsedTimer clock;
    clock.start();

    PumpedDelay(ms);

    QVERIFY2(clock.elapsed() >= ms, qPrintable(QString::number(clock.elapsed())));
    ticker.repost = false;
    QVERIFY(ticker.ticks >= 1);
}

void TestPumpedDelay::handlesEventsWhileItWaits_data()
{
    QTest::addColumn<qint32>("ms");
    QTest::addColumn<int>("moreRoundsThan");

    // A chain of events, each posting the next, runs on for the whole wait:
    // far more rounds than a wait that slept in 50 ms slices would give.
    QTest::newRow("50 ms") << 50 << 1;
    QTest::newRow("120 ms") << 120 << 3;
    QTest::newRow("200 ms") << 200 << 4;
}

void TestPumpedDelay::handlesEventsWhileItWaits()
{
    QFETCH(qint32, ms);
    QFETCH(int, moreRoundsThan);

    Ticker ticker;
    ticker.repost = true;
    ticker.start();

    PumpedDelay(ms);

    ticker.repost = false;
    QVERIFY2(ticker.ticks > moreRoundsThan, qPrintable(QString::number(ticker.ticks)));
}

void TestPumpedDelay::dispatchesPostedEventsAndDueTimers()
{
    Ticker ticker;
    ticker.start();
    bool timerFired = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [&] { timerFired = true; });
    timer.start(10);

    PumpedDelay(120);

    QCOMPARE(ticker.ticks, 1);
    QVERIFY(timerFired);
}

void TestPumpedDelay::quitDoesNotCutTheWaitShort()
{
    Ticker ticker;
    ticker.repost = true;
    qint64 waited = -1;
    bool handlerFinished = false;
    bool quitByWatchdog = false;

    // The wait runs inside a handler of the application's own loop, as the
    // window's handlers do, and the quit request is the first thing it takes.
    QTimer::singleShot(0, this, [&] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        ticker.start();
        QElapsedTimer clock;
        clock.start();
        PumpedDelay(200);
        waited = clock.elapsed();
        ticker.repost = false;
        handlerFinished = true;
    });
    QTimer::singleShot(30000, this, [&] {
        quitByWatchdog = true;
        QCoreApplication::exit(1);
    });

    const int exitCode = QCoreApplication::exec();

    QVERIFY(handlerFinished);
    QVERIFY2(waited >= 200, qPrintable(QString::number(waited)));
    // Events kept being handled after the request was taken.
    QVERIFY(ticker.ticks > 1);
    // The recorded request ended the loop once the handler had returned.
    QVERIFY(!quitByWatchdog);
    QCOMPARE(exitCode, 0);
}

void TestPumpedDelay::nestedWaitsEachLastTheirLength()
{
    // A handler run from inside a wait waits in turn, longer than the time
    // the outer wait has left; the outer one then ends with it. Timed in
    // nanoseconds on one clock: a timer may fire a little before its
    // nominal time by that clock (Windows' timers tick in whole
    // milliseconds), so only the handler's own start counts.
    QElapsedTimer clock;
    qint64 innerStart = -1;
    qint64 inner = -1;
    QTimer::singleShot(10, this, [&] {
        innerStart = clock.nsecsElapsed();
        PumpedDelay(150);
        inner = clock.nsecsElapsed() - innerStart;
    });
    bool lateTimerFired = false;
    QTimer::singleShot(60, this, [&] { lateTimerFired = true; });
    clock.start();

    PumpedDelay(100);

    const qint64 outer = clock.nsecsElapsed();
    QVERIFY2(inner >= 150'000'000, qPrintable(QString::number(inner)));
    QVERIFY2(outer >= innerStart + inner,
             qPrintable(QStringLiteral("%1 < %2 + %3").arg(outer).arg(innerStart).arg(inner)));
    // The inner wait handled what fell due meanwhile.
    QVERIFY(lateTimerFired);
}

void TestPumpedDelay::workerThreadHandlesItsOwnEvents()
{
    // A wait on a worker thread handles that thread's timers, and leaves
    // the events of the thread that started it alone.
    Ticker mainTicker;
    mainTicker.start();
    bool workerTimerFired = false;
    qint64 waited = -1;
    QThread worker;
    QObject context;
    context.moveToThread(&worker);
    QObject::connect(&worker, &QThread::started, &context, [&] {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] { workerTimerFired = true; });
        timer.start(20);
        QElapsedTimer clock;
        clock.start();
        PumpedDelay(100);
        waited = clock.elapsed();
        worker.quit();
    });
    worker.start();
    QVERIFY(worker.wait(30000));

    QVERIFY(workerTimerFired);
    QVERIFY2(waited >= 100, qPrintable(QString::number(waited)));
    QCOMPARE(mainTicker.ticks, 0);
}

void TestPumpedDelay::everyShortWaitEnds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("waits");
    QTest::newRow("1 ms") << 1 << 400;
    QTest::newRow("10 ms, as between the bytes of a command") << 10 << 150;
    QTest::newRow("50 ms, as while the line settles") << 50 << 40;
}

void TestPumpedDelay::everyShortWaitEnds()
{
    // Wait after wait on a worker thread, as a command-line job does: the
    // wake-up that ends one wait must never be lost, or the thread would
    // sleep on for good.
    QFETCH(int, ms);
    QFETCH(int, waits);
    int ended = 0;
    QThread worker;
    QObject context;
    context.moveToThread(&worker);
    QObject::connect(&worker, &QThread::started, &context, [&] {
        for (int i = 0; i < waits; ++i) {
            PumpedDelay(ms);
            ++ended;
        }
        worker.quit();
    });
    worker.start();
    const bool finished = worker.wait(30000);
    if (!finished) {
        // A lost wake-up leaves the thread asleep; end the program rather
        // than leave it behind.
        qFatal("after %d of %d waits of %d ms the worker still sleeps", ended, waits, ms);
    }
    QCOMPARE(ended, waits);
}

void TestPumpedDelay::threadWithoutEventLoopSleeps()
{
    qint64 waited = -1;
    std::thread plain([&] {
        QElapsedTimer clock;
        clock.start();
        PumpedDelay(50);
        waited = clock.elapsed();
    });
    plain.join();

    QVERIFY2(waited >= 50, qPrintable(QString::number(waited)));
}

QTEST_GUILESS_MAIN(TestPumpedDelay)
#include "tst_pumpeddelay.moc"
