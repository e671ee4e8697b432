// When the advice to remove brltty goes with a port that is gone: brltty
// installed, the device gone within a few seconds of appearing, and nothing
// ever heard on it.

#include "provisioning/brltty.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using cli::BrlttyMayHaveTakenIt;
using cli::kBrlttyGrabMs;

// Tests the decision to blame brltty for a lost port, and the reading of the time a device node
// appeared. advice() runs once for each row of advice_data() and turns the row's delay into
// absolute times for BrlttyMayHaveTakenIt; appearanceOfANode() checks DeviceAppearedMs against a
// plain file in a temporary folder, so no adapter is needed.
class TestBrltty : public QObject
{
    Q_OBJECT

private slots:
    void advice_data();
    void advice();
    void appearanceOfANode();
};

void TestBrltty::advice_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<qint64>("goneAfterMs");
    QTest::addColumn<bool>("heard");
    QTest::addColumn<bool>("advised");

    QTest::newRow("adapter gone a second after it appeared")
        << true << true << qint64(1000) << false << true;
    // The window includes its end: kBrlttyGrabMs itself is still advised, and the last row, one
    // millisecond later, is not.
    QTest::newRow("gone at the edge of the window")
        << true << true << kBrlttyGrabMs << false << true;
    QTest::newRow("brltty not installed") << false << true << qint64(1000) << false << false;
    QTest::newRow("a port that never existed") << true << false << qint64(0) << false << false;
    QTest::newRow("pulled mid-write, long after it appeared")
        << true << true << qint64(14000) << true << false;
    QTest::newRow("pulled soon, but a modem had answered")
        << true << true << qint64(3000) << true << false;
    QTest::newRow("gone long after it appeared, silent")
        << true << true << kBrlttyGrabMs + 1 << false << false;
}

void TestBrltty::advice()
{
    QFETCH(bool, installed);
    QFETCH(bool, existed);
    QFETCH(qint64, goneAfterMs);
    QFETCH(bool, heard);
    QFETCH(bool, advised);
    const qint64 appeared = 1'700'000'000'000;
    // A port that never existed is passed as no time at all, not as zero.
    const std::optional<qint64> appearedMs =
        existed ? std::optional<qint64>(appeared) : std::nullopt;
    QCOMPARE(BrlttyMayHaveTakenIt(installed, appearedMs, appeared + goneAfterMs, heard), advised);
}

// A node made just now appeared just now; a name that leads nowhere never
// appeared.
void TestBrltty::appearanceOfANode()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ttyUSB0"));
    QVERIFY(!cli::DeviceAppearedMs(path));
    QFile node(path);
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    const std::optional<qint64> appeared = cli::DeviceAppearedMs(path);
#ifdef Q_OS_WIN
    QVERIFY(!appeared);
#else
    QVERIFY(appeared);
    // A second below zero lets the file's time stamp and the clock disagree a little; a minute
    // above leaves room for a slow machine.
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - *appeared;
    QVERIFY2(age > -1000 && age < 60000, qPrintable(QString::number(age)));
#endif
}

QTEST_GUILESS_MAIN(TestBrltty)
#include "tst_brltty.moc"
