// Tables as a terminal shows them: widths in terminal cells, whatever the
// characters, and a capped cell cut with "…".

#include "text/table.h"

#include <QTest>

using namespace cli;

class TestTable : public QObject
{
    Q_OBJECT

private slots:
    // Widths are counted in cells, which differ from QString::size() for combining marks, wide
    // characters and surrogate pairs.
    void cellWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << QStringLiteral("ttyUSB0") << 7;
        QTest::newRow("accented") << QStringLiteral("divergência") << 11;
        // Two code points, one cell: the accent is drawn over the "e" and adds nothing.
        QTest::newRow("combining mark") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("wide") << QStringLiteral("端口") << 4;
        // Outside the basic plane: one character in two UTF-16 units.
        QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600") << 2;
        // One cell for "a", two for the emoji and one for "b" make 4.
        QTest::newRow("emoji between text") << QString::fromUcs4(U"a\U0001F4E1b") << 4;
        QTest::newRow("wide ideograph beyond the basic plane")
            << QString::fromUcs4(U"\U00020000") << 2;
        // Two UTF-16 units but one cell, so a surrogate pair alone does not mean a wide character.
        QTest::newRow("narrow character beyond the basic plane")
            << QString::fromUcs4(U"\U00010348") << 1;
        // The unpaired half takes one cell and must not swallow the "x" after it: 1 + 1 = 2.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QLatin1Char('x') << 2;
        QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << 1;
    }
    void cellWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QCOMPARE(CellWidth(text), width);
    }

    void columnsLineUpInCells()
    {
        // The widest first cell is "ttyUSB0" with 7 cells, and two spaces part the columns, so the
        // second one starts at cell 9, counting from 0. "PORTA" gets 4 spaces, the emoji 7 and
        // "端口" 5. The last column has no trailing spaces.
        const QString table =
            FormatTable({QStringLiteral("PORTA"), QStringLiteral("RESULTADO")},
                        {{QString::fromUcs4(U"\U0001F4E1"), QStringLiteral("ok")},
                         {QStringLiteral("端口"), QStringLiteral("ok")},
                         {QStringLiteral("ttyUSB0"), QStringLiteral("sem resposta")}});
        QCOMPARE(table, QString::fromUcs4(U"PORTA    RESULTADO\n"
                                          U"\U0001F4E1       ok\n"
                                          U"端口     ok\n"
                                          U"ttyUSB0  sem resposta\n"));
    }

    void cappedCellIsCutWithEllipsis()
    {
        // The cap of 5 cells includes the ellipsis: "abcdefgh" needs 8, so four letters and "…"
        // remain. The row is measured before it is laid out, because the widths come from
        // measure().
        TableLayout layout({QStringLiteral("A"), QStringLiteral("B")}, 5);
        const QStringList row{QStringLiteral("abcdefgh"), QStringLiteral("x")};
        layout.measure(row);
        QCOMPARE(layout.line(row), QStringLiteral("abcd…  x\n"));
    }
};

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
