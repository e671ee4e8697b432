/*
 * Checks how ListSerialPorts turns a comma-separated listing into port names without duplicates,
 * in natural order, with adapters ahead of other ports and consoles left out. Each _data function
 * fills a table, and the test of the same name runs once per row, fetching the columns by their
 * names. The last test has no table and inspects whatever SystemSerialPorts returns on the machine
 * it runs on. The tests share one piece of state, the default locale, which is put back after
 * every row.
 */
#include "rules/portnames.h"
#include "link/systemports.h"

#include <QLocale>
#include <QTest>

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void listing_data();
    void listing();

    void orderInEveryLocale_data();
    void orderInEveryLocale();

    void adaptersFirst_data();
    void adaptersFirst();

    void systemListingRoundTrips();
};

void TestPortList::cleanup()
{
    // The default locale belongs to the whole process, so a row that changes it would otherwise
    // affect the rows and tests after it.
    QLocale::setDefault(QLocale::system());
}

void TestPortList::listing_data()
{
    QTest::addColumn<QString>("commaText");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("one port") << "COM1" << QStringList{"COM1"};
    // Names that differ only in case count as one port and the earliest spelling wins: com1 stands
    // before COM1 in the text, so com1 stays.
    QTest::newRow("first of case duplicates kept")
        << "COM2,COM10,com1,COM1" << QStringList{"com1", "COM2", "COM10"};
    QTest::newRow("exact duplicate") << "COM3,COM3" << QStringList{"COM3"};
    QTest::newRow("trailing comma adds nothing") << "COM1," << QStringList{"COM1"};
    QTest::newRow("leading comma gives empty name") << ",COM1" << QStringList{"", "COM1"};
    QTest::newRow("empty names kept once")
        << "COM1,,COM2,,COM3" << QStringList{"", "COM1", "COM2", "COM3"};
    // A comma ends a name, and text after the last comma counts only if there is some. So ","
    // yields one empty name, and ",," yields two that collapse into one.
    QTest::newRow("comma alone") << "," << QStringList{""};
    QTest::newRow("two commas") << ",," << QStringList{""};
    // Blanks belong to the name, so these two differ and neither is dropped as a duplicate.
    QTest::newRow("blanks kept") << " COM1,COM1 " << QStringList{" COM1", "COM1 "};
    QTest::newRow("quotes kept") << "\"COM 5\",COM4" << QStringList{"\"COM 5\"", "COM4"};
    QTest::newRow("quote splits at inner comma") << "\"a,b\"" << QStringList{"\"a", "b\""};
    QTest::newRow("device names") << "ttyUSB1,ttyS0,ttyACM0,ttyUSB0"
                                  << QStringList{"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1"};
    QTest::newRow("numbers by their value")
        << "ttyS10,ttyS2,ttyS1" << QStringList{"ttyS1", "ttyS2", "ttyS10"};
    // Digits compare as numbers, 2 < 9 < 10, while the zeros stay in the spelling. Plain text
    // order would put COM010 first.
    QTest::newRow("leading zeros") << "COM010,COM9,COM02" << QStringList{"COM02", "COM9", "COM010"};
}

void TestPortList::listing()
{
    QFETCH(QString, commaText);
    QFETCH(QStringList, names);
    QCOMPARE(ListSerialPorts(commaText), names);
}

void TestPortList::orderInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("commaText");
    QTest::addColumn<QStringList>("names");

    const QList<QLocale> locales{QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil),
                                 QLocale(QLocale::English, QLocale::UnitedStates),
                                 QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale &locale : locales) {
        // The locale name in front keeps the row names distinct across the loop.
        const QByteArray name = locale.name().toLatin1();
        QTest::newRow(name + " case duplicates")
            << locale << "COM2,COM10,com1,COM1" << QStringList{"com1", "COM2", "COM10"};
        // Comparing character codes would put coma last, since capitals come before small letters.
        QTest::newRow(name + " case ignored in order")
            << locale << "COMB,coma,COMC" << QStringList{"coma", "COMB", "COMC"};
        QTest::newRow(name + " digits by their value")
            << locale << "COM9,COM100,COM20,COM1" << QStringList{"COM1", "COM9", "COM20", "COM100"};
    }
}

void TestPortList::orderInEveryLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, commaText);
    QFETCH(QStringList, names);

    // Must precede the call under test. If the comparison fails and leaves the function early,
    // cleanup() still restores the locale.
    QLocale::setDefault(locale);
    QCOMPARE(ListSerialPorts(commaText), names);
}

void TestPortList::adaptersFirst_data()
{
    QTest::addColumn<QString>("commaText");
    QTest::addColumn<QStringList>("adapters");
    QTest::addColumn<QStringList>("consoles");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("built-in port and an adapter")
        << "ttyS0,ttyUSB0" << QStringList{"ttyUSB0"} << QStringList{}
        << QStringList{"ttyUSB0", "ttyS0"};
    // The order of the adapters argument has no effect: ttyUSB10 is passed first, yet comes out
    // after ttyACM0 and ttyUSB2.
    QTest::newRow("each group in natural order")
        << "ttyS10,ttyUSB10,ttyS2,ttyACM0,ttyUSB2" << QStringList{"ttyUSB10", "ttyUSB2", "ttyACM0"}
        << QStringList{} << QStringList{"ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS2", "ttyS10"};
    QTest::newRow("Windows names") << "COM1,COM10,COM3,COM2" << QStringList{"COM10", "COM3"}
                                   << QStringList{} << QStringList{"COM3", "COM10", "COM1", "COM2"};
    // Adapters match regardless of case, and the result keeps the listing's spelling, COM4.
    QTest::newRow("adapter named in another case")
        << "COM4,COM1" << QStringList{"com4"} << QStringList{} << QStringList{"COM4", "COM1"};
    // A console absent from the listing, here tty0, changes nothing; ttyS0 is removed.
    QTest::newRow("the console is not offered")
        << "ttyS0,ttyS1,ttyUSB0" << QStringList{"ttyUSB0"} << QStringList{"tty0", "ttyS0"}
        << QStringList{"ttyUSB0", "ttyS1"};
    QTest::newRow("only the console")
        << "ttyS0" << QStringList{} << QStringList{"ttyS0"} << QStringList{};
    QTest::newRow("no adapter") << "ttyS1,ttyS0" << QStringList{} << QStringList{}
                                << QStringList{"ttyS0", "ttyS1"};
}

void TestPortList::adaptersFirst()
{
    QFETCH(QString, commaText);
    QFETCH(QStringList, adapters);
    QFETCH(QStringList, consoles);
    QFETCH(QStringList, names);
    QCOMPARE(ListSerialPorts(commaText, adapters, consoles), names);
}

void TestPortList::systemListingRoundTrips()
{
    // Whatever ports this machine has, their listing must split back into
    // names the port list can open: no empty name and no quotes for plain
    // device names.
    const QStringList ports = SystemSerialPorts();
    for (const QString &name : ports) {
        // An empty name would tell nothing in a failure message, so the raw listing is printed
        // instead. With no ports the loop body never runs and the test passes.
        QVERIFY2(!name.isEmpty(), qPrintable(PlatformPortListing()));
        QVERIFY2(!name.startsWith(u'"'), qPrintable(name));
        // The console is never offered.
        QVERIFY2(!SystemConsoleNames().contains(name), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
