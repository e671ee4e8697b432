#include "rules/fieldrules.h"

#include <QTest>

#include <limits>

using Kind = fields::ServerVerdict::Kind;
Q_DECLARE_METATYPE(Kind)

class TestFieldRules : public QObject
{
    Q_OBJECT

private slots:
    void twoDigits_data();
    void twoDigits();

    void fiveDigits_data();
    void fiveDigits();

    void serverAddress_data();
    void serverAddress();
};

void TestFieldRules::twoDigits_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("lowest idle and signal") << 5 << "05";
    QTest::newRow("one digit") << 7 << "07";
    QTest::newRow("ten") << 10 << "10";
    QTest::newRow("highest signal") << 35 << "35";
    QTest::newRow("highest idle") << 99 << "99";
}

void TestFieldRules::twoDigits()
{
    QFETCH(qint32, number);
    QFETCH(QString, text);
    QCOMPARE(fields::InDigits(number, 2), text);
}

void TestFieldRules::fiveDigits_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "00000";
    QTest::newRow("web port") << 80 << "00080";
    QTest::newRow("highest port") << 65535 << "65535";
    QTest::newRow("six digits") << 123456 << "123456";
    QTest::newRow("minus five") << -5 << "-00005";
    QTest::newRow("negative six digits") << -123456 << "-123456";
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min() << "-2147483648";
}

void TestFieldRules::fiveDigits()
{
    QFETCH(qint32, number);
    QFETCH(QString, text);
    QCOMPARE(fields::InDigits(number, 5), text);
}

void TestFieldRules::serverAddress_data()
{
    // The check receives the field's text with its blanks already removed.
    QTest::addColumn<QString>("copy");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("normalized");

    QTest::newRow("padded address") << "192.168.001.010" << Kind::Accepted << "192.168.1.10";
    QTest::newRow("all zeros") << "000.000.000.000" << Kind::Accepted << "0.0.0.0";
    QTest::newRow("blanks already gone") << "10.0.0.1" << Kind::Accepted << "10.0.0.1";
    QTest::newRow("piece out of range") << "1.2.3.300" << Kind::Accepted << "0.0.0.0";
    QTest::newRow("empty last piece") << "1.2.3." << Kind::Accepted << "1.2.3.0";
    QTest::newRow("three dots alone") << "..." << Kind::Accepted << "0.0.0.0";
    QTest::newRow("punctuation piece") << "1.2.3.#" << Kind::Accepted << "0.0.0.0";
    QTest::newRow("zero hex piece") << "1.2.3.$0" << Kind::Accepted << "1.2.3.0";

    QTest::newRow("two dots") << "1.2.3" << Kind::BadFormat << "";
    QTest::newRow("four dots") << "1.2.3.4.5" << Kind::BadFormat << "";
    QTest::newRow("blanks only") << "" << Kind::BadFormat << "";
    QTest::newRow("digits only") << "12345" << Kind::BadFormat << "";
    // The rewrite would stop at the sign and leave "1." to be sent.
    QTest::newRow("plus sign piece") << "1.+2.3.4" << Kind::BadFormat << "";
    QTest::newRow("dollar marker piece") << "1.2.3.$10" << Kind::BadFormat << "";

    // The rewrite also splits at double quotes and control characters and
    // stops at a zero character, so its pieces would not be the ones between
    // the dots: it would send an address nobody typed.
    QTest::newRow("tab inside a piece") << "10.0.0.1\t0" << Kind::BadFormat << "";
    QTest::newRow("tab repeating a piece") << "1.2.3.200\t200" << Kind::BadFormat << "";
    QTest::newRow("quoted digits in a piece") << "1.2.3.\"99\"9" << Kind::BadFormat << "";
    QTest::newRow("quoted start, four dots") << "\"1\"2.3.4.5" << Kind::BadFormat << "";
    QTest::newRow("zero character before a dot")
        << QString("1.2.3" + QString(QChar(0)) + ".4") << Kind::BadFormat << "";
    QTest::newRow("zero character at the end")
        << QString("1.2.3.4" + QString(QChar(0))) << Kind::BadFormat << "";
    QTest::newRow("quote inside a plain piece") << "1.2.3.4\"5" << Kind::BadFormat << "";
    QTest::newRow("closing line end") << "1.2.3.4\r\n" << Kind::BadFormat << "";
    QTest::newRow("control character alone") << "1.2.3.\x01" << Kind::BadFormat << "";
    // Characters the rewrite reads as part of a piece keep the rule above:
    // a piece that is no byte value makes the whole address 0.0.0.0.
    QTest::newRow("delete character is no separator")
        << "1.2.3.\x7f" << Kind::Accepted << "0.0.0.0";
    QTest::newRow("no-break space is no separator")
        << QStringLiteral("1.2.3.4\u00a0") << Kind::Accepted << "0.0.0.0";

    QTest::newRow("host name") << "exemplo.com.br" << Kind::HasLetter << "";
    QTest::newRow("letter wins over a tab") << "1.2.3.4\tx" << Kind::HasLetter << "";
    QTest::newRow("letter with three dots") << "1.2.3.4a" << Kind::HasLetter << "";
    QTest::newRow("letter wins over bad format") << "a" << Kind::HasLetter << "";
    QTest::newRow("hex marker letter") << "1.2.0x1A.4" << Kind::HasLetter << "";
    QTest::newRow("capital letter") << "Z.1.2.3" << Kind::HasLetter << "";
    QTest::newRow("accented letter is no letter")
        << QStringLiteral("1.2.3.é") << Kind::Accepted << "0.0.0.0";
    QTest::newRow("accented letter, two dots") << QStringLiteral("é.1.2") << Kind::BadFormat << "";
}

void TestFieldRules::serverAddress()
{
    QFETCH(QString, copy);
    QFETCH(Kind, kind);
    QFETCH(QString, normalized);

    const fields::ServerVerdict verdict = fields::CheckServerAddress(copy);
    QCOMPARE(verdict.kind, kind);
    if (kind == Kind::Accepted)
        QCOMPARE(verdict.normalized, normalized);
}

QTEST_GUILESS_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
