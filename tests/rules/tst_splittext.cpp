#include "rules/splittext.h"

#include <QTest>

class TestSplitText : public QObject
{
    Q_OBJECT

private slots:
    void splitText_data();
    void splitText();
    void splitTextEmptiesTheList();
    void splitTextOtherDelimiter();
};

void TestSplitText::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    // Delimiter ".", as the address rewrite uses it.
    QTest::newRow("four pieces") << "1.2.3.4" << QStringList{"1", "2", "3", "4"};
    QTest::newRow("empty piece inside") << "1..3.4" << QStringList{"1", "", "3", "4"};
    QTest::newRow("empty piece first") << ".1.2.3" << QStringList{"", "1", "2", "3"};
    QTest::newRow("empty piece last") << "1.2.3." << QStringList{"1", "2", "3", ""};
    QTest::newRow("dots only") << "..." << QStringList{"", "", "", ""};
    QTest::newRow("single dot") << "." << QStringList{"", ""};
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("blanks only") << "   " << QStringList{};
    QTest::newRow("no delimiter") << "abc" << QStringList{"abc"};

    // Blanks and control characters.
    QTest::newRow("leading and trailing blanks") << "  1.2  " << QStringList{"1", "2"};
    QTest::newRow("blank separates") << "1 2" << QStringList{"1", "2"};
    QTest::newRow("tab separates") << "1\t2.3" << QStringList{"1", "2", "3"};
    QTest::newRow("blanks around delimiter") << "1 . 2" << QStringList{"1", "2"};
    QTest::newRow("blank before trailing delimiter") << "1 ." << QStringList{"1", ""};
    QTest::newRow("blank after trailing delimiter") << "1. " << QStringList{"1"};
    QTest::newRow("control characters skipped") << "\r\n1.2\r\n" << QStringList{"1", "2"};
    const QString withDel = QString("1") + QChar(0x7f) + "2";
    QTest::newRow("del is no separator") << withDel << QStringList{withDel};
    QTest::newRow("zero character ends the text")
        << QString::fromUtf16(u"1.2\0.3", 6) << QStringList{"1", "2"};
    QTest::newRow("zero character at start") << QString::fromUtf16(u"\0"
                                                                   "1.2",
                                                                   4)
                                             << QStringList{};

    // Quoted pieces.
    QTest::newRow("quoted") << "\"a b\".c" << QStringList{"a b", "c"};
    QTest::newRow("quoted delimiter") << "\"1.2\".3" << QStringList{"1.2", "3"};
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
    QTest::newRow("empty quoted") << "\"\".1" << QStringList{"", "1"};
    QTest::newRow("quoted blanks kept") << "\" 5 \"" << QStringList{" 5 "};
    QTest::newRow("unclosed quote") << "1.\"2.3 4" << QStringList{"1", "2.3 4"};
    QTest::newRow("unclosed after doubled") << "\"a\"\"b" << QStringList{"a\"b"};
    QTest::newRow("text after closing quote") << "\"a\"b.c" << QStringList{"a", "b", "c"};
    QTest::newRow("quote inside plain piece") << "a\"b.c" << QStringList{"a\"b", "c"};
}

void TestSplitText::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);

    QStringList list;
    SplitText(u'.', text, &list);
    QCOMPARE(list, pieces);
}

void TestSplitText::splitTextEmptiesTheList()
{
    QStringList list{"old", "pieces"};
    SplitText(u'.', QString(), &list);
    QVERIFY(list.isEmpty());

    list = QStringList{"old"};
    SplitText(u'.', "9.8", &list);
    QCOMPARE(list, (QStringList{"9", "8"}));
}

void TestSplitText::splitTextOtherDelimiter()
{
    QStringList list;
    SplitText(u',', "COM1,\"COM 2\",,COM3.4,", &list);
    QCOMPARE(list, (QStringList{"COM1", "COM 2", "", "COM3.4", ""}));
}

QTEST_GUILESS_MAIN(TestSplitText)
#include "tst_splittext.moc"
