// The window as built for Windows, on a real screen (under Wine, a virtual
// display): the start-up link finds the port CORVELLA_TEST_MISSING_PORT
// missing and says so, and a picture of the screen is kept in the folder
// CORVELLA_TEST_OUTPUT for a person to look at.

#include "shell/uPrincipal.h"
#include "windowprobe.h"

#include <QDir>
#include <QScreen>
#include <QtTest>

class TestWinWindow : public QObject
{
    Q_OBJECT

private slots:
    void shownWithAMissingPort();
};

void TestWinWindow::shownWithAMissingPort()
{
    const QString port = qEnvironmentVariable("CORVELLA_TEST_MISSING_PORT");
    const QString output = qEnvironmentVariable("CORVELLA_TEST_OUTPUT");
    if (port.isEmpty() || output.isEmpty())
        QSKIP("CORVELLA_TEST_MISSING_PORT and CORVELLA_TEST_OUTPUT are not set");

    TfrmCorvella window([port] { return QStringList{port}; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const WindowProbe probe(window);
    QTRY_COMPARE_WITH_TIMEOUT(probe.lblStatus()->text(),
                              QStringLiteral("Porta %1 não encontrada!").arg(port), 10000);
    QVERIFY2(probe.lblLog()->text().startsWith(QStringLiteral("Erro ")),
             qPrintable(probe.lblLog()->text()));
    qInfo("status \"%s\"; log \"%s\"", qPrintable(probe.lblStatus()->text()),
          qPrintable(probe.lblLog()->text()));

    // Let the window finish painting before the picture is taken.
    QTest::qWait(500);
    const QString file = QDir(output).filePath(QStringLiteral("corvella-window.png"));
    QVERIFY(window.screen()->grabWindow(0).save(file));
    qInfo("screen saved to %s", qPrintable(QDir::toNativeSeparators(file)));
}

QTEST_MAIN(TestWinWindow)
#include "tst_winwindow.moc"
