#include "rules/talmorfunctions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <limits>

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

    void oneRoundPerSlice_data();
    void oneRoundPerSlice();

    void dispatchesPostedEventsAndDueTimers();
    void quitDoesNotCutTheWaitShort();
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

void TestPumpedDelay::oneRoundPerSlice_data()
{
    QTest::addColumn<qint32>("ms");
    QTest::addColumn<int>("rounds");

    QTest::newRow("1 ms") << 1 << 1;
    QTest::newRow("10 ms") << 10 << 1;
    QTest::newRow("one full slice") << 50 << 1;
    QTest::newRow("just over one slice") << 51 << 2;
    QTest::newRow("120 ms: 50, 50, 20") << 120 << 3;
    QTest::newRow("200 ms: four slices") << 200 << 4;
}

void TestPumpedDelay::oneRoundPerSlice()
{
    QFETCH(qint32, ms);
    QFETCH(int, rounds);

    Ticker ticker;
    ticker.repost = true;
    ticker.start();

    PumpedDelay(ms);

    QCOMPARE(ticker.ticks, rounds);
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

    // After the first 50 ms slice the timer is due; the later slices leave
    // room for a sleep that ends early.
    PumpedDelay(120);

    QCOMPARE(ticker.ticks, 1);
    QVERIFY(timerFired);
}

void TestPumpedDelay::quitDoesNotCutTheWaitShort()
{
    Ticker ticker;
    ticker.repost = true;
    int ticksWhenWaitEnded = -1;
    bool handlerFinished = false;
    bool quitByWatchdog = false;

    // The wait runs inside a handler of the application's own loop, as the
    // window's handlers do, and the quit request is the first thing it takes.
    QTimer::singleShot(0, this, [&] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        ticker.start();
        PumpedDelay(200);
        ticksWhenWaitEnded = ticker.ticks;
        ticker.repost = false;
        handlerFinished = true;
    });
    QTimer::singleShot(30000, this, [&] {
        quitByWatchdog = true;
        QCoreApplication::exit(1);
    });

    const int exitCode = QCoreApplication::exec();

    QVERIFY(handlerFinished);
    QCOMPARE(ticksWhenWaitEnded, 4);
    // The recorded request ended the loop once the handler had returned.
    QVERIFY(!quitByWatchdog);
    QCOMPARE(exitCode, 0);
}

QTEST_GUILESS_MAIN(TestPumpedDelay)
#include "tst_pumpeddelay.moc"
