// The command line's complaints in Portuguese, found without reading Qt's
// English: for every line the parser refuses, the same fault it names, the
// option as it was typed.

#include "commandlineerror.h"

#include <QtTest>

// Runs each bad command line through a real QCommandLineParser first and then through
// CommandLineError, so every row ties the Portuguese complaint to the fault Qt found.
class TestCommandLineError : public QObject
{
    Q_OBJECT

private slots:
    void complaint_data();
    void complaint();
};

void TestCommandLineError::complaint_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    // The parser's own words, which the complaint must agree with.
    QTest::addColumn<QString>("qtText");
    // clang-format off
    QTest::newRow("unknown long") << QStringList{"read", "--colour"} << "opção desconhecida: --colour" << "Unknown option 'colour'.";
    // The parser drops the dashes from an unknown option, while the complaint has to keep them as
    // typed.
    QTest::newRow("unknown short") << QStringList{"-x"} << "opção desconhecida: -x" << "Unknown option 'x'.";
    QTest::newRow("value missing at the end") << QStringList{"read", "PORT", "--timeout"} << "falta o valor de --timeout" << "Missing value after '--timeout'.";
    QTest::newRow("value missing, short") << QStringList{"-t"} << "falta o valor de -t" << "Missing value after '-t'.";
    // -h takes no value and -t does, so the group ends with one missing. Both texts name the whole
    // group, not -t alone.
    QTest::newRow("value missing, in a group") << QStringList{"-ht"} << "falta o valor de -ht" << "Missing value after '-ht'.";
    QTest::newRow("value not taken") << QStringList{"read", "PORT", "--json=yes"} << "--json não recebe valor" << "Unexpected value after '--json'.";
    // The equals sign by itself already counts as giving a value, even with nothing after it.
    QTest::newRow("empty value not taken") << QStringList{"--json="} << "--json não recebe valor" << "Unexpected value after '--json'.";
    // A later fault replaces an earlier one in the parser's text, so --json=1 goes unmentioned.
    QTest::newRow("the last fault counts") << QStringList{"--json=1", "--timeout"} << "falta o valor de --timeout" << "Missing value after '--timeout'.";
    // --timeout takes the next argument, --json=1, as its value, whatever it looks like. That
    // leaves --yes=2 as the fault to report.
    QTest::newRow("the last fault counts, reversed") << QStringList{"--timeout", "--json=1", "--yes=2"} << "--yes não recebe valor" << "Unexpected value after '--yes'.";
    // clang-format on
}

void TestCommandLineError::complaint()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    QFETCH(QString, qtText);
    // One list serves both the parser and CommandLineError, so they cannot disagree on which
    // options exist. The value name "segundos" is what makes --timeout take a value; the others
    // have none and are plain flags.
    const QList<QCommandLineOption> options{
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
        QCommandLineOption(QStringLiteral("json")),
        QCommandLineOption(QStringLiteral("yes")),
        QCommandLineOption(QStringList{QStringLiteral("t"), QStringLiteral("timeout")}, QString(),
                           QStringLiteral("segundos")),
    };
    QCommandLineParser parser;
    parser.addOptions(options);
    // parse() reports failure by its result, where process() would end the program. It expects the
    // program name first and skips it; CommandLineError gets the arguments without it.
    QVERIFY(!parser.parse(QStringList{QStringLiteral("prog")} + arguments));
    // Checked before the complaint, so a change in Qt's wording or in its choice of fault shows up
    // as such.
    QCOMPARE(parser.errorText(), qtText);
    QCOMPARE(CommandLineError(parser, options, arguments), complaint);
}

QTEST_APPLESS_MAIN(TestCommandLineError)
#include "tst_commandlineerror.moc"
