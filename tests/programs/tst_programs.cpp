// Each installed program as a process, explaining itself: its --help in
// Portuguese, and the window programs, with no display to show on, ending
// with their own message and exit code instead of Qt's advice to reinstall.

#include "waits.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

// Drives the built executables through QProcess and judges them from outside, by exit status, exit
// code, standard output and standard error. The two table tests get their rows from the slot with
// the same name plus _data, which Qt Test runs first; the two demo tests need no table.
class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void helpIsPortuguese_data();
    void helpIsPortuguese();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void demoSavesAPictureOfTheWindow();
    void demoPictureNeedsAFile();
};

void TestPrograms::helpIsPortuguese_data()
{
    // The program column is a path fixed at build time. The mentions column is a piece of text
    // that the help of this program has to carry, such as the name of a sibling program or one of
    // its options.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("mentions");
    // The macros must expand to plain string literals, because QStringLiteral joins a prefix to
    // them at compile time.
    QTest::newRow("corvella") << QStringLiteral(CORVELLA_BIN) << QStringLiteral("corvella-cli");
    QTest::newRow("corvella-bancada")
        << QStringLiteral(CORVELLA_BANCADA_BIN) << QStringLiteral("corvella-cli watch");
    QTest::newRow("corvella-demo")
        << QStringLiteral(CORVELLA_DEMO_BIN) << QStringLiteral("corvella-modem-sim");
    QTest::newRow("corvella-modem-sim")
        << QStringLiteral(CORVELLA_SIM_BIN) << QStringLiteral("--record PASTA");
    QTest::newRow("corvella-cli") << QStringLiteral(CORVELLA_CLI_BIN)
                                  << QStringLiteral("corvella-modem-sim");
}

void TestPrograms::helpIsPortuguese()
{
    QFETCH(QString, program);
    QFETCH(QString, mentions);
    // An empty runtime directory of its own keeps the program away from the one of the running
    // session. It is declared before process, so it is destroyed after it: when a check fails and
    // returns early, the QProcess destructor first kills a program still running, then the
    // directory goes.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Were --help not answered, the window would come up here and stay.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    process.start(program, {QStringLiteral("--help")});
    QVERIFY2(process.waitForFinished(waits::kProgramMs), "the program did not end after --help");
    // An exit code means something only after a normal exit, so a crash has to be caught here
    // first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(help.startsWith(QStringLiteral("Uso: ")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("Códigos de saída")), qPrintable(help));
    QVERIFY2(help.contains(mentions), qPrintable(help));
    // Words from the help text Qt writes by itself. Finding one means part of the help was left to
    // Qt, and the word found becomes the failure message.
    for (const char *english : {"Usage", "Options:", "Arguments:", "Displays"})
        QVERIFY2(!help.contains(QLatin1String(english)), english);
    // The help belongs on standard output alone, so a stray warning fails the test too.
    QVERIFY(process.readAllStandardError().isEmpty());
}

void TestPrograms::windowWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("noneSet");
    // Three programs with two displays each give six rows. The pairs all deduce to two const char
    // pointers, which the braced list needs, since its elements must share one type.
    for (const auto &[name, path] :
         {std::pair{"corvella", CORVELLA_BIN}, std::pair{"corvella-demo", CORVELLA_DEMO_BIN},
          std::pair{"corvella-bancada", CORVELLA_BANCADA_BIN}}) {
        // A null display tells the test to remove DISPLAY altogether; noneSet says whether the
        // message must then mention the empty variables.
        QTest::addRow("%s, no display set", name) << QString::fromUtf8(path) << QString() << true;
        // A display number nobody serves.
        QTest::addRow("%s, a display that is not there", name)
            << QString::fromUtf8(path) << QStringLiteral(":4711") << false;
    }
}

void TestPrograms::windowWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, display);
    QFETCH(bool, noneSet);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Asks for the X11 plugin by name, so that the platform chosen on the test machine cannot
    // stand in for it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Removed in both kinds of row; otherwise a Wayland session on the test machine would leak in
    // and the variables would not both be empty.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Fixes the locale whatever the machine uses, with the encoding that the accented message is
    // decoded from below.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY2(process.waitForFinished(waits::kProgramMs),
             "the program did not end without a display");
    // Read before the checks so that a wrong exit code is reported together with what the program
    // said.
    const QString message = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 3, qPrintable(message));
    const QString name = QFileInfo(program).fileName();
    QVERIFY2(message.startsWith(name + QStringLiteral(": não foi possível abrir uma tela gráfica")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("corvella-cli --help")), qPrintable(message));
    // Compares two booleans, so the hint must appear when neither variable is set and must be
    // absent for ":4711", where DISPLAY does have a value.
    QCOMPARE(message.contains(QStringLiteral("DISPLAY e WAYLAND_DISPLAY estão vazias")), noneSet);
    QVERIFY2(!message.contains(QStringLiteral("Reinstalling")), qPrintable(message));
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

// For a display nobody watches: the demo reads its simulated modem, saves a
// picture of the window and ends by itself.
void TestPrograms::demoSavesAPictureOfTheWindow()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // Inside the temporary directory, so the picture is deleted with it at the end of the test.
    const QString picture = runtime.filePath(QStringLiteral("janela.png"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVELLA_DEMO_BIN), {QStringLiteral("--screenshot"), picture});
    // The program gives up by itself after a minute without a read.
    QVERIFY2(process.waitForFinished(90000), "the demo to read its modem and end");
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(errors));
    // QImage stays null when the file is missing or cannot be decoded, so one check covers both.
    const QImage image(picture);
    QVERIFY2(!image.isNull(), "the picture to be a PNG that loads");
    // The exact size in pixels: a change to the layout of the demo window that alters its size has
    // to be matched here.
    QCOMPARE(image.size(), QSize(720, 399));
}

// The option comes last with no value after it, which must count as a command line error: exit
// code 2, not the 3 used for a missing display.
void TestPrograms::demoPictureNeedsAFile()
{
    QProcess process;
    process.start(QStringLiteral(CORVELLA_DEMO_BIN), {QStringLiteral("--screenshot")});
    QVERIFY2(process.waitForFinished(waits::kProgramMs), "the demo to refuse the command line");
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(QString::fromUtf8(process.readAllStandardError())
                .startsWith(QStringLiteral("corvella-demo: --screenshot precisa de um ARQUIVO")));
}

// Creates only a QCoreApplication, so the test process itself needs no display; the windows belong
// to the child processes.
QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
