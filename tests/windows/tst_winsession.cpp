// The modem session as built for Windows, run under Wine or on Windows
// against simulated modems that the test driver serves outside this process
// and maps to COM ports (tests/windows/run-wine-tests.sh):
//   CORVELLA_TEST_MODEM           a modem that answers as a modem does
//   CORVELLA_TEST_REFUSING_MODEM  one that answers "ERROR" to AT+SERV=,
//                                 AT+OPER? and AT+CLEAR
//   CORVELLA_TEST_MISSING_PORT    a COM name with no device behind it
//   CORVELLA_TEST_HELD_PORT       a COM port that another process holds
//   CORVELLA_TEST_REGISTRY_PORTS  the list the registry's port values give,
//                                 comma-separated, in the program's order
//   CORVELLA_TEST_GUARD           "held" while corvella.exe runs, "free" when
//                                 none does: whether its named mutex exists
// A case whose variable is not set is skipped.

#include "link/platformerrors.h"
#include "link/systemports.h"
#include "sessionfixture.h"
#include "waits.h"

#include <QtTest>

#include <qt_windows.h>

using Field = ModemForm::Field;
using Confirmation = ModemForm::Confirmation;

namespace
{

const QString kSeparator(50, QLatin1Char('+'));

QString PortFrom(const char *variable)
{
    const QString port = qEnvironmentVariable(variable);
    if (port.isEmpty())
        qInfo("%s is not set", variable);
    return port;
}

// The operator's edits before a send.
void FillFields(WatchedForm &form)
{
    form.SetDnsIndex(0);
    form.SetFieldText(Field::Server, QStringLiteral("192.168.001.010"));
    form.SetFieldText(Field::Port, QStringLiteral("8080"));
    form.SetOperatorIndex(2);
    form.SetConfirmation(Confirmation::Enabled);
    form.SetFieldText(Field::Idle, QStringLiteral("7"));
    form.SetFieldText(Field::Signal, QStringLiteral("20"));
}

// True when the program runs under Wine rather than Windows.
bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

class TestWinSession : public QObject
{
    Q_OBJECT

private slots:
    void instanceGuard();
    void portListFromTheRegistry();
    void sequence_data();
    void sequence();
    void failedOpen_data();
    void failedOpen();
};

// The window's single-instance guard is the system's named mutex, there
// exactly while a copy of the program runs.
void TestWinSession::instanceGuard()
{
    const QString expected = PortFrom("CORVELLA_TEST_GUARD");
    if (expected.isEmpty())
        QSKIP("not asked about the guard");
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"RazodadorUROR");
    const bool held = mutex != nullptr;
    if (mutex)
        CloseHandle(mutex);
    QCOMPARE(held ? QStringLiteral("held") : QStringLiteral("free"), expected);
}

void TestWinSession::portListFromTheRegistry()
{
    const QString expected = PortFrom("CORVELLA_TEST_REGISTRY_PORTS");
    if (expected.isEmpty())
        QSKIP("no registry ports given");
    qInfo("registry listing: %s", qPrintable(PlatformPortListing()));
    QCOMPARE(SystemSerialPorts().join(u','), expected);
}

void TestWinSession::sequence_data()
{
    QTest::addColumn<QString>("portVariable");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("logText");
    // clang-format off
    QTest::newRow("read") << "CORVELLA_TEST_MODEM" << "btnReceberConf"
        << QStringList{"Recebendo dados...", "DNS recebido: 0", "Servidor recebido: 000.000.000.000",
                       "Porta recebida: 00000", "Operadora recebida: 4", "Confirmar conexão recebida: D",
                       "Checagem de conexão recebida: 15", "Qualidade mínima do sinal recebida: 10",
                       "Configurações recebidas com sucesso!", kSeparator}
        << "Configurações recebidas com sucesso!";
    QTest::newRow("send") << "CORVELLA_TEST_MODEM" << "btnEnviarConf"
        << QStringList{"Enviando dados...", "DNS enviado com sucesso!", "Servidor enviado com sucesso!",
                       "Porta enviada com sucesso!", "Operadora enviada com sucesso!",
                       "Confirmar conexão enviada com sucesso!", "Checagem de conexão enviada com sucesso!",
                       "Qualidade mínima do sinal enviado com sucesso!",
                       "Configurações enviadas com sucesso!", kSeparator}
        << "Configurações enviadas com sucesso!";
    QTest::newRow("reset") << "CORVELLA_TEST_MODEM" << "btnResetar"
        << QStringList{"Resetando...", "Resetado com sucesso!", kSeparator} << "";
    QTest::newRow("read refused") << "CORVELLA_TEST_REFUSING_MODEM" << "btnReceberConf"
        << QStringList{"Recebendo dados...", "DNS recebido: 0", "Servidor recebido: 000.000.000.000",
                       "Porta recebida: 00000", "Erro ao receber Operadora!"}
        << "Falha ao receber Operadora. Tente novamente";
    QTest::newRow("send refused") << "CORVELLA_TEST_REFUSING_MODEM" << "btnEnviarConf"
        << QStringList{"Enviando dados...", "DNS enviado com sucesso!", "Erro ao enviar Servidor!"}
        << "Falha ao enviar Servidor. Tente noavmente";
    QTest::newRow("reset refused") << "CORVELLA_TEST_REFUSING_MODEM" << "btnResetar"
        << QStringList{"Resetando...", "Erro ao resetar as configurações!"}
        << "Falha ao resetar as configurações de fábrica. Tente novamente";
    // clang-format on
}

// Each sequence runs whole through the Windows serial layer: the modem is
// recognised by the poll, the button's handler runs, and the command log and
// the message strip end as they do on Linux.
void TestWinSession::sequence()
{
    QFETCH(QString, portVariable);
    QFETCH(QString, button);
    QFETCH(QStringList, lines);
    QFETCH(QString, logText);
    const QString port = PortFrom(portVariable.toLatin1().constData());
    if (port.isEmpty())
        QSKIP("no simulated modem given");

    const auto host = ShowSession({port});
    QVERIFY2(host->waitForRecognition(20000), qPrintable(host->form.statusText()));
    host->form.SetConfigControlsEnabled(true);
    FillFields(host->form);
    const qsizetype mark = host->form.logLines().size();
    QVERIFY(host->press(button));
    QTRY_VERIFY_WITH_TIMEOUT(!host->session.state().bBusy &&
                                 host->form.logLines().size() >= mark + lines.size(),
                             waits::kSequenceMs);
    QCOMPARE(host->form.logLines().mid(mark, lines.size()), lines);
    QCOMPARE(host->form.logText(), logText);
}

void TestWinSession::failedOpen_data()
{
    QTest::addColumn<QString>("portVariable");
    QTest::addColumn<int>("windowsNumber");
    QTest::addColumn<QString>("statusForm");
    QTest::newRow("missing port") << "CORVELLA_TEST_MISSING_PORT" << int(ERROR_FILE_NOT_FOUND)
                                  << "Porta %1 não encontrada!";
    QTest::newRow("port held by another process")
        << "CORVELLA_TEST_HELD_PORT" << int(ERROR_ACCESS_DENIED) << "Porta %1 em uso!";
}

// The status and the log line of a failed open, with the number and text
// the system gives. Windows gives 2 for a missing port and 5 for one in use;
// what this system gave is printed, for the record.
void TestWinSession::failedOpen()
{
    QFETCH(QString, portVariable);
    QFETCH(int, windowsNumber);
    QFETCH(QString, statusForm);
    const QString port = PortFrom(portVariable.toLatin1().constData());
    if (port.isEmpty())
        QSKIP("no port given");

    const auto host = ShowSession({port});
    QTRY_VERIFY_WITH_TIMEOUT(!host->form.logText().isEmpty() || host->session.state().bPortOpen,
                             10000);
    const SerialPort *serial = host->session.port();
    QVERIFY(serial);
    qInfo("%s: open gave error %d (%s); status \"%s\"; log \"%s\"", qPrintable(port),
          serial->lastError(), qPrintable(serial->lastErrorText()),
          qPrintable(host->form.statusText()), qPrintable(host->form.logText()));
    if (host->session.state().bPortOpen) {
        if (UnderWine())
            QSKIP("Wine opened the port although another process holds it");
        QFAIL("the port opened although another process holds it");
    }
    const int number = serial->lastError();
    QCOMPARE(host->form.logText(),
             QStringLiteral("Erro %1: %2").arg(number).arg(SystemErrorText(number)));
    if (number == windowsNumber)
        QCOMPARE(host->form.statusText(), statusForm.arg(port));
    else if (!UnderWine())
        QCOMPARE(number, windowsNumber);
}

QTEST_GUILESS_MAIN(TestWinSession)
#include "tst_winsession.moc"
