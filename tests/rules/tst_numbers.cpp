#include "rules/numbers.h"

#include <QTest>

#include <limits>

class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void convert_data();
    void convert();

    void isByteValue_data();
    void isByteValue();
};

void TestNumbers::convert_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<qint32>("value");

    const qint32 intMin = std::numeric_limits<qint32>::min();
    const qint32 intMax = std::numeric_limits<qint32>::max();

    // Decimal, blanks and signs.
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("plain") << "65535" << true << 65535;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("minus") << "-5" << true << -5;
    QTest::newRow("blanks then sign") << "  -12" << true << -12;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("trailing blank") << "5 " << false << 0;
    QTest::newRow("tab before digits") << "\t5" << false << 0;
    QTest::newRow("line feed before digits") << "\n5" << false << 0;
    QTest::newRow("letter after digit") << "1a" << false << 0;
    QTest::newRow("letter in middle") << "1a2" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0661") << false << 0;
    QTest::newRow("hex digits without marker") << "1A" << false << 0;

    // Nothing to convert.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("lone plus") << "+" << false << 0;
    QTest::newRow("lone minus") << "-" << false << 0;

    // Decimal limits, both ways.
    QTest::newRow("int max") << "2147483647" << true << intMax;
    QTest::newRow("int max + 1") << "2147483648" << false << 0;
    QTest::newRow("int max + 1 with plus") << "+2147483648" << false << 0;
    QTest::newRow("int min") << "-2147483648" << true << intMin;
    QTest::newRow("int min - 1") << "-2147483649" << false << 0;
    QTest::newRow("far too long") << "99999999999999999999" << false << 0;
    QTest::newRow("long run of zeros") << "0000000000000000000001" << true << 1;

    // Every hexadecimal marker, digits of either case.
    QTest::newRow("dollar") << "$1f" << true << 31;
    QTest::newRow("dollar upper") << "$1F" << true << 31;
    QTest::newRow("x") << "x1A" << true << 26;
    QTest::newRow("X") << "X1a" << true << 26;
    QTest::newRow("0x") << "0xff" << true << 255;
    QTest::newRow("0X") << "0XFF" << true << 255;
    QTest::newRow("blanks sign marker") << "  -$10" << true << -16;
    QTest::newRow("plus marker") << "+0x10" << true << 16;
    QTest::newRow("hex zero") << "$0" << true << 0;

    // Markers without digits, and what is not a marker.
    QTest::newRow("lone dollar") << "$" << false << 0;
    QTest::newRow("lone x") << "x" << false << 0;
    QTest::newRow("lone 0x") << "0x" << false << 0;
    QTest::newRow("lone 0X") << "0X" << false << 0;
    QTest::newRow("sign and marker") << "-$" << false << 0;
    QTest::newRow("two markers") << "0x$1" << false << 0;
    QTest::newRow("00x is no marker") << "00x1" << false << 0;
    QTest::newRow("trailing blank after hex") << "$1F " << false << 0;
    QTest::newRow("blank after marker") << "$ 1F" << false << 0;
    QTest::newRow("non-hex digit") << "$1G" << false << 0;

    // Hexadecimal uses all 32 bits and reads them as signed.
    QTest::newRow("hex int max") << "$7FFFFFFF" << true << intMax;
    QTest::newRow("hex top bit") << "$80000000" << true << intMin;
    QTest::newRow("hex all ones") << "0xFFFFFFFF" << true << -1;
    QTest::newRow("hex minus all ones") << "-0xFFFFFFFF" << true << 1;
    QTest::newRow("hex minus") << "-x7FFFFFFF" << true << -intMax;
    QTest::newRow("hex minus top bit wraps") << "-$80000000" << true << intMin;
    QTest::newRow("hex 33 bits") << "$100000000" << false << 0;
    QTest::newRow("hex leading zeros") << "$000000000FF" << true << 255;
}

void TestNumbers::convert()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(qint32, value);

    const std::optional<qint32> result = StrToIntStrict(text);
    QCOMPARE(result.has_value(), converts);
    if (converts)
        QCOMPARE(*result, value);
}

void TestNumbers::isByteValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isByte");

    QTest::newRow("0") << "0" << true;
    QTest::newRow("255") << "255" << true;
    QTest::newRow("256") << "256" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("minus zero") << "-0" << true;
    QTest::newRow("leading zeros") << "000255" << true;
    QTest::newRow("leading blanks") << "  7" << true;
    QTest::newRow("trailing blank") << "7 " << false;
    QTest::newRow("plus") << "+2" << true;
    QTest::newRow("hex") << "0x1A" << true;
    QTest::newRow("hex 255") << "$FF" << true;
    QTest::newRow("hex 256") << "$100" << false;
    QTest::newRow("hex negative") << "$FFFFFFFF" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("too big for 32 bits") << "99999999999" << false;
}

void TestNumbers::isByteValue()
{
    QFETCH(QString, text);
    QFETCH(bool, isByte);
    QCOMPARE(IsByteValue(text), isByte);
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
