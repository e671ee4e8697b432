/*
 * Checks how comma-separated port text becomes the sorted list of names. Fixed texts go through
 * ListSerialPorts and are compared with exact lists, first under the default locale and then with
 * several locales set as the default. A last test takes whatever SystemSerialPorts returns on this
 * machine, so it can check only the form of the names, not which ones appear.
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

    void systemListingRoundTrips();
};

void TestPortList::cleanup()
{
    // The default locale is process-wide. Qt Test calls this after every data row, even one whose
    // comparison failed, so a locale set by orderInEveryLocale never leaks into the next row.
    QLocale::setDefault(QLocale::system());
}

void TestPortList::listing_data()
{
    QTest::addColumn<QString>("commaText");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("one port") << "COM1" << QStringList{"COM1"};
    // COM1 is dropped because com1 came earlier and differs only in case; COM10 precedes COM2
    // because '1' sorts before '2'.
    QTest::newRow("first of case duplicates kept")
        << "COM2,COM10,com1,COM1" << QStringList{"com1", "COM10", "COM2"};
    QTest::newRow("exact duplicate") << "COM3,COM3" << QStringList{"COM3"};
    QTest::newRow("trailing comma adds nothing") << "COM1," << QStringList{"COM1"};
    QTest::newRow("leading comma gives empty name") << ",COM1" << QStringList{"", "COM1"};
    QTest::newRow("empty names kept once")
        << "COM1,,COM2,,COM3" << QStringList{"", "COM1", "COM2", "COM3"};
    // Only the piece before the comma counts, as nothing follows it; two commas give two empty
    // pieces, which merge into one.
    QTest::newRow("comma alone") << "," << QStringList{""};
    QTest::newRow("two commas") << ",," << QStringList{""};
    // The blanks make these two different names, and a space sorts before 'C'.
    QTest::newRow("blanks kept") << " COM1,COM1 " << QStringList{" COM1", "COM1 "};
    QTest::newRow("quotes kept") << "\"COM 5\",COM4" << QStringList{"\"COM 5\"", "COM4"};
    QTest::newRow("quote splits at inner comma") << "\"a,b\"" << QStringList{"\"a", "b\""};
    QTest::newRow("device names") << "ttyUSB1,ttyS0,ttyACM0,ttyUSB0"
                                  << QStringList{"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1"};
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
        const QByteArray name = locale.name().toLatin1();
        QTest::newRow(name + " case duplicates")
            << locale << "COM2,COM10,com1,COM1" << QStringList{"com1", "COM10", "COM2"};
        // Comparing by character code would give COMB, COMC, coma, since capitals have lower codes
        // than small letters.
        QTest::newRow(name + " case ignored in order")
            << locale << "COMB,coma,COMC" << QStringList{"coma", "COMB", "COMC"};
        // Numeric order would be 1, 9, 20, 100.
        QTest::newRow(name + " digits textual")
            << locale << "COM9,COM100,COM20,COM1" << QStringList{"COM1", "COM100", "COM20", "COM9"};
    }
}

void TestPortList::orderInEveryLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, commaText);
    QFETCH(QStringList, names);

    QLocale::setDefault(locale);
    QCOMPARE(ListSerialPorts(commaText), names);
}

void TestPortList::systemListingRoundTrips()
{
    // Whatever ports this machine has, their listing must split back into
    // names the port list can open: no empty name and no quotes for plain
    // device names.
    const QStringList ports = SystemSerialPorts();
    // With no ports the loop body never runs and the test passes.
    for (const QString &name : ports) {
        QVERIFY2(!name.isEmpty(), qPrintable(PlatformPortListing()));
        QVERIFY2(!name.startsWith(u'"'), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
