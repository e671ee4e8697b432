/*
 * Checks the text helpers behind the address rewrite: splitting a text into pieces, deciding
 * whether a piece is a byte value, and rewriting a dotted address without leading zeros. Each
 * helper has a table of inputs and expected results and a function that runs one row. The tables
 * build on each other: the address rows rely on the splitting and byte rules shown in the earlier
 * ones. For the rewrite two results are checked, the text and whether it ran to its end.
 */
#include "rules/talmorfunctions.h"

#include <QTest>

class TestTextUtils : public QObject
{
    Q_OBJECT

private slots:
    void splitText_data();
    void splitText();
    void splitTextEmptiesTheList();
    void splitTextOtherDelimiter();

    void isByteValue_data();
    void isByteValue();

    void normalizeIPv4_data();
    void normalizeIPv4();
};

void TestTextUtils::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    // Delimiter ".", as the address rewrite uses it.
    QTest::newRow("four pieces") << "1.2.3.4" << QStringList{"1", "2", "3", "4"};
    QTest::newRow("empty piece inside") << "1..3.4" << QStringList{"1", "", "3", "4"};
    // A delimiter at the very start yields an empty first piece, which the address rewrite later
    // turns into 0.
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
    // The blank after the dot makes the difference to the row above: no empty piece is added here.
    QTest::newRow("blank after trailing delimiter") << "1. " << QStringList{"1"};
    QTest::newRow("control characters skipped") << "\r\n1.2\r\n" << QStringList{"1", "2"};
    const QString withDel = QString("1") + QChar(0x7f) + "2";
    QTest::newRow("del is no separator") << withDel << QStringList{withDel};
    // Six characters are passed on purpose, zero included; the text counts as ended at the zero,
    // so the 3 never becomes a piece.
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
    // Quoting is the way to get a blank into a piece, which the "quoted blank" address row makes
    // use of.
    QTest::newRow("quoted blanks kept") << "\" 5 \"" << QStringList{" 5 "};
    QTest::newRow("unclosed quote") << "1.\"2.3 4" << QStringList{"1", "2.3 4"};
    QTest::newRow("unclosed after doubled") << "\"a\"\"b" << QStringList{"a\"b"};
    QTest::newRow("text after closing quote") << "\"a\"b.c" << QStringList{"a", "b", "c"};
    QTest::newRow("quote inside plain piece") << "a\"b.c" << QStringList{"a\"b", "c"};
}

void TestTextUtils::splitText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);

    QStringList list;
    SplitText(u'.', text, &list);
    QCOMPARE(list, pieces);
}

void TestTextUtils::splitTextEmptiesTheList()
{
    QStringList list{"old", "pieces"};
    // The old pieces must go even when there is nothing to put in their place.
    SplitText(u'.', QString(), &list);
    QVERIFY(list.isEmpty());

    list = QStringList{"old"};
    SplitText(u'.', "9.8", &list);
    QCOMPARE(list, (QStringList{"9", "8"}));
}

void TestTextUtils::splitTextOtherDelimiter()
{
    QStringList list;
    SplitText(u',', "COM1,\"COM 2\",,COM3.4,", &list);
    QCOMPARE(list, (QStringList{"COM1", "COM 2", "", "COM3.4", ""}));
}

// The text is read as a whole number and must lie between 0 and 255. Signs, leading zeros, leading
// blanks and hex forms are allowed as long as the value fits.
void TestTextUtils::isByteValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isByte");

    QTest::newRow("0") << "0" << true;
    QTest::newRow("255") << "255" << true;
    QTest::newRow("256") << "256" << false;
    QTest::newRow("-1") << "-1" << false;
    // The sign alone does not decide: minus zero is 0 and lies in the range, while -1 in the row
    // above does not.
    QTest::newRow("minus zero") << "-0" << true;
    QTest::newRow("leading zeros") << "000255" << true;
    QTest::newRow("leading blanks") << "  7" << true;
    // Blanks are skipped only in front of the number; one behind it makes the text invalid.
    QTest::newRow("trailing blank") << "7 " << false;
    QTest::newRow("plus") << "+2" << true;
    QTest::newRow("hex") << "0x1A" << true;
    QTest::newRow("hex 255") << "$FF" << true;
    QTest::newRow("hex 256") << "$100" << false;
    // Read as a signed 32-bit number this is -1, so it is out of range like any negative value.
    QTest::newRow("hex negative") << "$FFFFFFFF" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("too big for 32 bits") << "99999999999" << false;
}

void TestTextUtils::isByteValue()
{
    QFETCH(QString, text);
    QFETCH(bool, isByte);
    QCOMPARE(IsByteValue(text), isByte);
}

void TestTextUtils::normalizeIPv4_data()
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
    // The split gives "1", "2", "3" and an empty piece, and the empty one is written as 0.
    QTest::newRow("empty last piece") << "1.2.3."
                                      << "1.2.3.0" << true;
    QTest::newRow("empty first piece") << ".1.2.3"
                                       << "0.1.2.3" << true;
    QTest::newRow("dots only") << "..."
                               << "0.0.0.0" << true;
    // Only zeros in front are dropped: 100 and 40 keep theirs, while 020 becomes 20.
    QTest::newRow("zero after non-zero kept") << "100.020.3.40"
                                              << "100.20.3.40" << true;
    // A sign does no harm when the value is zero, since the piece is then written as a plain 0.
    QTest::newRow("minus zero piece") << "-0.1.2.3"
                                      << "0.1.2.3" << true;
    QTest::newRow("zero hex piece") << "$0.1.2.3"
                                    << "0.1.2.3" << true;

    // A piece that is no byte value replaces everything built so far.
    QTest::newRow("piece above 255") << "1.2.3.300"
                                     << "0.0.0.0" << true;
    // The valid pieces after the bad one are not appended, so the result stays at 0.0.0.0.
    QTest::newRow("first piece above 255") << "256.1.1.1"
                                           << "0.0.0.0" << true;
    QTest::newRow("negative piece") << "1.-1.2.3"
                                    << "0.0.0.0" << true;
    QTest::newRow("letter piece") << "1.a.2.3"
                                  << "0.0.0.0" << true;
    // The rewrite stops at +2 and never gets to 999, so the result is the "1." built so far and
    // not 0.0.0.0.
    QTest::newRow("bad piece after interrupting piece") << "1.+2.3.999"
                                                        << "1." << false;

    // A sign, a marker or a blank ahead of the first non-zero digit stops the
    // rewrite; the result is what was built up to that piece.
    QTest::newRow("plus sign") << "1.+2.3.4"
                               << "1." << false;
    // Interrupted at the first piece, so nothing has been built yet and the result is empty.
    QTest::newRow("plus sign first piece") << "+1.2.3.4"
                                           << "" << false;
    // 0x1A is a valid byte value, yet the x comes before the first non-zero digit, so only "1.2."
    // is left.
    QTest::newRow("hex 0x") << "1.2.0x1A.4"
                            << "1.2." << false;
    QTest::newRow("hex dollar") << "1.2.3.$FF"
                                << "1.2.3." << false;
    // The quotes keep the blank in the piece. It passes as a byte value, because leading blanks
    // are allowed there, but the blank then interrupts the rewrite.
    QTest::newRow("quoted blank") << "\" 5\".1.1.1"
                                  << "" << false;
    // 0+2 is no number at all, so it falls under the rule for bad pieces and counts as completed,
    // unlike +2.
    QTest::newRow("zero before sign") << "1.0+2.3.4"
                                      << "0.0.0.0" << true;

    // Other piece counts: the dot follows only the first three pieces.
    QTest::newRow("three pieces") << "1.2.3"
                                  << "1.2.3." << true;
    // The fourth and fifth piece both go without a dot and run together as 45.
    QTest::newRow("five pieces") << "1.2.3.4.5"
                                 << "1.2.3.45" << true;
    // The single piece is among the first three and so gets its dot.
    QTest::newRow("one piece") << "7"
                               << "7." << true;
    QTest::newRow("empty text") << ""
                                << "" << true;
}

void TestTextUtils::normalizeIPv4()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QFETCH(bool, completes);

    QCOMPARE(NormalizeIPv4(text), normalized);
    QCOMPARE(NormalizeIPv4Completes(text), completes);
}

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
