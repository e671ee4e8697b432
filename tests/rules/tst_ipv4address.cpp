#include "rules/ipv4address.h"

#include <QTest>

class TestIpv4Address : public QObject
{
    Q_OBJECT

private slots:
    void normalizeIPv4_data();
    void normalizeIPv4();
};

void TestIpv4Address::normalizeIPv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<bool>("completes");

    // Leading zeros dropped, empty and zero pieces as "0".
    QTest::newRow("plain") << "10.0.1.200"
                           << "10.0.1.200" << true;
    QTest::newRow("leading zeros") << "010.000.001.200"
                                   << "10.0.1.200" << true;
    QTest::newRow("padded") << "192.168.001.010"
                            << "192.168.1.10" << true;
    QTest::newRow("all zeros") << "000.000.000.000"
                               << "0.0.0.0" << true;
    QTest::newRow("empty last piece") << "1.2.3."
                                      << "1.2.3.0" << true;
    QTest::newRow("empty first piece") << ".1.2.3"
                                       << "0.1.2.3" << true;
    QTest::newRow("dots only") << "..."
                               << "0.0.0.0" << true;
    QTest::newRow("zero after non-zero kept") << "100.020.3.40"
                                              << "100.20.3.40" << true;
    QTest::newRow("minus zero piece") << "-0.1.2.3"
                                      << "0.1.2.3" << true;
    QTest::newRow("zero hex piece") << "$0.1.2.3"
                                    << "0.1.2.3" << true;

    // A piece that is no byte value replaces everything built so far.
    QTest::newRow("piece above 255") << "1.2.3.300"
                                     << "0.0.0.0" << true;
    QTest::newRow("first piece above 255") << "256.1.1.1"
                                           << "0.0.0.0" << true;
    QTest::newRow("negative piece") << "1.-1.2.3"
                                    << "0.0.0.0" << true;
    QTest::newRow("letter piece") << "1.a.2.3"
                                  << "0.0.0.0" << true;
    QTest::newRow("bad piece after interrupting piece") << "1.+2.3.999"
                                                        << "1." << false;

    // A sign, a marker or a blank ahead of the first non-zero digit stops the
    // rewrite; the result is what was built up to that piece.
    QTest::newRow("plus sign") << "1.+2.3.4"
                               << "1." << false;
    QTest::newRow("plus sign first piece") << "+1.2.3.4"
                                           << "" << false;
    QTest::newRow("hex 0x") << "1.2.0x1A.4"
                            << "1.2." << false;
    QTest::newRow("hex dollar") << "1.2.3.$FF"
                                << "1.2.3." << false;
    QTest::newRow("quoted blank") << "\" 5\".1.1.1"
                                  << "" << false;
    QTest::newRow("zero before sign") << "1.0+2.3.4"
                                      << "0.0.0.0" << true;

    // Other piece counts: the dot follows only the first three pieces.
    QTest::newRow("three pieces") << "1.2.3"
                                  << "1.2.3." << true;
    QTest::newRow("five pieces") << "1.2.3.4.5"
                                 << "1.2.3.45" << true;
    QTest::newRow("one piece") << "7"
                               << "7." << true;
    QTest::newRow("empty text") << ""
                                << "" << true;
}

void TestIpv4Address::normalizeIPv4()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QFETCH(bool, completes);

    QCOMPARE(NormalizeIPv4(text), normalized);
    QCOMPARE(NormalizeIPv4Completes(text), completes);
}

QTEST_GUILESS_MAIN(TestIpv4Address)
#include "tst_ipv4address.moc"
