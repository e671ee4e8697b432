// corvella-cli as a process against simulated modems: what it reads, what
// it writes and verifies, the reset, every failure's exit code and message,
// a provision of several modems at once, and the simulator program it is
// tried with.

#include "cli/portlisting.h"
#include "link/serialport.h"
#include "modemsimulator.h"
#include "rules/commandset.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

using Reply = ModemSimulator::Reply;
using Settings = ModemSimulator::Settings;

namespace
{

// Far beyond what a write and its read-back take.
constexpr int kRunLimitMs = 120000;

// exitCode stays at -1 when the program did not start, ran past the limit or crashed, so a check
// against an expected code fails in those cases too.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Settings unlike the factory's in every field.
Settings Custom()
{
    // These are the strings the modem holds: the port has five digits, so 8080 is "08080", and "H"
    // stands for an enabled confirmation.
    Settings s;
    s.dns = "1";
    s.serv = "modem.example.org";
    s.port = "08080";
    s.oper = "3";
    s.inic = "H";
    s.oc = "30";
    s.sinal = "20";
    return s;
}

// Compares field by field, so a field added to Settings must be added here, or a difference in it
// would go unnoticed.
bool SameSettings(const Settings &a, const Settings &b)
{
    return a.dns == b.dns && a.serv == b.serv && a.port == b.port && a.oper == b.oper &&
           a.inic == b.inic && a.oc == b.oc && a.sinal == b.sinal;
}

// Puts the fields in the order in which they are sent, for the message of a failed comparison.
QByteArray Describe(const Settings &s)
{
    return s.dns + " " + s.serv + " " + s.port + " " + s.oper + " " + s.inic + " " + s.oc + " " +
           s.sinal;
}

const char kProfile[] = R"({"dns": false, "server": "010.000.000.001", "port": 9000,
                            "operator": "Vivo", "confirmation": true, "idle": 7, "signal": 25})";

// What kProfile puts in a modem.
Settings Profiled()
{
    Settings s;
    s.dns = "0";
    s.serv = "10.0.0.1";
    s.port = "09000";
    s.oper = "7";
    s.inic = "H";
    s.oc = "07";
    s.sinal = "25";
    return s;
}

// The commands a modem received, polls left out.
QList<QByteArray> Conversation(const ModemSimulator &sim)
{
    // The number of presence polls depends on timing, so they are dropped; what remains can be
    // compared as an exact list.
    QList<QByteArray> commands;
    for (const QByteArray &c : sim.receivedCommands())
        if (c != cmd::Config)
            commands << c;
    return commands;
}

// The order matters: the tests compare whole lists, and both the first read and the read-back must
// ask in this sequence.
const QList<QByteArray> kQueries = {"AT+DNS?",  "AT+SERV?", "AT+PORT?", "AT+OPER?",
                                    "AT+INIC?", "AT+OC?",   "AT+SINAL?"};

} // namespace

// Each test starts the built program with runCli and then checks two sides: the exit code and
// output, and what the simulator received and kept. The exit codes expected here are 0 for
// success, 2 for wrong usage, 3 for bad values, 4 for a port that cannot be opened, 5 for a modem
// that does not answer, 6 for a refused command and 7 for a read-back that differs.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsTheSettings();
    void readsAProfile();
    void writesVerifiesAndKeepsWhatWasNotGiven();
    void writesAProfile();
    void resetsOnlyWhenConfirmed();

    void badValuesAreRefusedBeforeAnyByte_data();
    void badValuesAreRefusedBeforeAnyByte();
    void usageErrors_data();
    void usageErrors();
    void missingPort();
    void portInUse();
    void portNotPermitted();
    void silentModem();
    void modemSilentToAQuery();
    void refusedCommand();
    void readBackMismatch();

    void provisionOfFourWhereOneRefuses();
    void provisionSummaryAndTheWorstOutcome();

    void portsAsJsonLines();
    void stablePathsFollowTheLinks();

    void simulatorProgramHelp();
    void simulatorProgramServesSeveral();

private:
    ModemSimulator &addSimulator();
    // childSetup runs in the child before the program starts.
    Run runCli(const QStringList &arguments, const std::function<void()> &childSetup = {});
    QString writeProfile(const QByteArray &json);

    // Held by pointer so that a reference from addSimulator() stays valid when the vector grows.
    std::vector<std::unique_ptr<ModemSimulator>> m_sims;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and each data row, so no row sees the files of
// another.
void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs after failed tests as well. The simulators go first, then the folder with whatever the test
// left in it.
void TestCli::cleanup()
{
    m_sims.clear();
    m_dir.reset();
}

// Returns a started simulator that the fixture owns until cleanup(); the test must not keep the
// reference longer.
ModemSimulator &TestCli::addSimulator()
{
    auto sim = std::make_unique<ModemSimulator>();
    // QVERIFY returns from the function it stands in without a value, which does not fit one that
    // returns a reference, hence the lambda. A failure is recorded, but addSimulator() itself
    // carries on.
    [&] { QVERIFY(sim->start()); }();
    m_sims.push_back(std::move(sim));
    return *m_sims.back();
}

// Runs the program to its end and collects both streams. The wait blocks this thread without
// running its event loop, so nothing that relies on that loop can happen meanwhile.
Run TestCli::runCli(const QStringList &arguments, const std::function<void()> &childSetup)
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With NO_COLOR set by the caller's shell, output without colour would prove nothing; removed,
    // it shows that the program itself noticed that its streams are no terminals.
    env.remove(QStringLiteral("NO_COLOR"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVELLA_CLI_BIN), arguments);
    Run run;
    if (!process.waitForStarted() || !process.waitForFinished(kRunLimitMs)) {
        // The second wait reaps the killed child, so the QProcess is not destroyed with its
        // process still running. The Run goes back with no output and exit code -1.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    // Neither stream is a terminal here: no cursor movements, no colour.
    [&] {
        QVERIFY2(!run.out.contains(QChar(0x1b)) && !run.err.contains(QChar(0x1b)),
                 qPrintable(run.err));
    }();
    return run;
}

// Each call overwrites the same profile.json, so a test can have only one profile at a time.
QString TestCli::writeProfile(const QByteArray &json)
{
    const QString path = m_dir->filePath(QStringLiteral("profile.json"));
    QFile file(path);
    [&] {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(json), json.size());
    }();
    return path;
}

void TestCli::readsTheSettings()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The stored codes are turned into words: "1" is shown as Ativado, "H" as Habilitado and "3"
    // with the operator's name. The port keeps its leading zero, unlike in the JSON form.
    QCOMPARE(run.out, QStringLiteral("DNS: Ativado\n"
                                     "IP ou nome do servidor: modem.example.org\n"
                                     "Porta: 08080\n"
                                     "Operadora: 3 - Claro\n"
                                     "Confirmar conexão: Habilitado\n"
                                     "Checagem de conexão: 30\n"
                                     "Qualidade mínima do sinal: 20\n"));
    // Progress went to standard error, one plain line per phase.
    QVERIFY2(run.err.contains(sim.portName() + QStringLiteral("  lendo\n")), qPrintable(run.err));
    // The seven queries, once each, and no other command: a read sends nothing that writes.
    QCOMPARE(Conversation(sim), kQueries);
    QVERIFY(SameSettings(sim.settings(), Custom()));
}

void TestCli::readsAProfile()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    const Run run = runCli({QStringLiteral("read"), QStringLiteral("--json"), sim.portName()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // In a profile the values have JSON types: the stored "08080" becomes the number 8080 and "H"
    // becomes true.
    const QJsonObject expected{{"dns", true},   {"server", "modem.example.org"}, {"port", 8080},
                               {"operator", 3}, {"confirmation", true},          {"idle", 30},
                               {"signal", 20}};
    QCOMPARE(document.object(), expected);
    // Comparing QJsonObjects ignores member order, so the order and the four-space indent are
    // checked on the raw text. Sorted keys would put "confirmation" first.
    QVERIFY(run.out.startsWith(QStringLiteral("{\n    \"dns\": true,\n    \"server\"")));
}

void TestCli::writesVerifiesAndKeepsWhatWasNotGiven()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    // Two settings given: the other five are read first and written back
    // as the modem had them.
    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--set"),
                            QStringLiteral("idle=45"), QStringLiteral("--set"),
                            QStringLiteral("operator=Tim")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.isEmpty());

    // Only the two given settings may differ from what the modem had: idle=45 is stored as "45"
    // and the name Tim as code "6".
    Settings expected = Custom();
    expected.oc = "45";
    expected.oper = "6";
    QVERIFY2(SameSettings(sim.settings(), expected), Describe(sim.settings()).constData());
    const QList<QByteArray> writes = {"AT+DNS=1",      "AT+SERV=modem.example.org",
                                      "AT+PORT=08080", "AT+OPER=6",
                                      "AT+INIC=H",     "AT+OC=45",
                                      "AT+SINAL=20"};
    // Three passes of seven, 21 commands: the read that fills in the missing settings, the send,
    // and the read-back that verifies it.
    QCOMPARE(Conversation(sim), kQueries + writes + kQueries);
}

void TestCli::writesAProfile()
{
    ModemSimulator &sim = addSimulator();
    const QString profile = writeProfile(kProfile);

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            profile, QStringLiteral("--json")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(SameSettings(sim.settings(), Profiled()), Describe(sim.settings()).constData());
    // All seven given: no read before the send, the read-back after it.
    const QList<QByteArray> writes = {"AT+DNS=0",  "AT+SERV=10.0.0.1", "AT+PORT=09000", "AT+OPER=7",
                                      "AT+INIC=H", "AT+OC=07",         "AT+SINAL=25"};
    QCOMPARE(Conversation(sim), writes + kQueries);

    // With --json a write reports one object per port on standard output; parsing the whole output
    // as one document works because there is only one port.
    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(line.value("port").toString(), sim.portName());
    QCOMPARE(line.value("result").toString(), QStringLiteral("ok"));
    // The default of -1 keeps a missing exit_code from passing as 0.
    QCOMPARE(line.value("exit_code").toInt(-1), 0);
    // A missing member would be undefined, not null, so this also demands that "error" is present.
    QVERIFY(line.value("error").isNull());
}

void TestCli::resetsOnlyWhenConfirmed()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    // Without --yes the command counts as wrong usage. The received list must be empty, polls
    // included, so the refusal comes before the modem is asked anything.
    const Run refused = runCli({QStringLiteral("reset"), sim.portName()});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("--yes")), qPrintable(refused.err));
    QVERIFY(sim.receivedCommands().isEmpty());
    QVERIFY(SameSettings(sim.settings(), Custom()));

    const Run run = runCli({QStringLiteral("reset"), sim.portName(), QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Unlike a write, a reset is not followed by a read-back; the one command is all the modem
    // gets.
    QCOMPARE(Conversation(sim), QList<QByteArray>{"AT+CLEAR"});
    QVERIFY(SameSettings(sim.settings(), ModemSimulator::FactorySettings()));
}

void TestCli::badValuesAreRefusedBeforeAnyByte_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QStringList>("sets");
    // One message each, in this order.
    QTest::addColumn<QStringList>("messages");

    // The members that are valid in the first two rows. Each of those rows adds dns, idle and
    // signal in front, so a single value is wrong and a single message is due.
    const QByteArray good = R"("server": "10.0.0.1", "port": 80, "operator": 3,
                               "confirmation": true)";
    // The messages are only the beginnings of the expected lines, up to the colon; the explanation
    // after it is left unchecked.
    QTest::newRow("idle 3") << R"({"dns": false, "idle": 3, "signal": 10, )" + good + "}"
                            << QStringList() << QStringList{"idle = 3: "};
    QTest::newRow("signal 36") << R"({"dns": false, "idle": 15, "signal": 36, )" + good + "}"
                               << QStringList() << QStringList{"signal = 36: "};
    QTest::newRow("two dots, DNS off")
        << QByteArray(R"({"dns": false, "server": "10.0.1", "port": 80, "operator": 3,
                          "confirmation": true, "idle": 15, "signal": 10})")
        << QStringList() << QStringList{"server = \"10.0.1\": "};
    // A value given as a string is quoted in the message, "80a", while a JSON number such as 3 is
    // shown bare.
    QTest::newRow("port with a letter")
        << QByteArray(R"({"dns": false, "server": "10.0.0.1", "port": "80a", "operator": 3,
                          "confirmation": true, "idle": 15, "signal": 10})")
        << QStringList() << QStringList{"port = \"80a\": "};
    // Five bad values give five messages in one run, in the order of the settings and not of their
    // sources: operator, from --set, stands between port and idle. The --set value 9 takes the
    // place of the profile's valid 3.
    QTest::newRow("all of them, and a --set")
        << QByteArray(R"({"dns": false, "server": "10.0.1", "port": "80a", "operator": 3,
                          "confirmation": true, "idle": 3, "signal": 36})")
        << QStringList{"--set", "operator=9"}
        << QStringList{"server = \"10.0.1\": ", "port = \"80a\": ", "operator = \"9\": ",
                       "idle = 3: ", "signal = 36: "};
    // The empty profile means that no --profile is passed. Values from --set arrive as text, so
    // this 3 is quoted, unlike the 3 from a profile.
    QTest::newRow("a --set alone")
        << QByteArray() << QStringList{"--set", "idle=3"} << QStringList{"idle = \"3\": "};
    // The modem's own word "sinal" is not a profile key; the key is "signal".
    QTest::newRow("unknown key") << QByteArray(R"({"idle": 15, "sinal": 10})") << QStringList()
                                 << QStringList{"chave desconhecida \"sinal\""};
    QTest::newRow("no JSON") << QByteArray("dns=false") << QStringList()
                             << QStringList{"o perfil não é JSON válido"};
}

void TestCli::badValuesAreRefusedBeforeAnyByte()
{
    QFETCH(QByteArray, profile);
    QFETCH(QStringList, sets);
    QFETCH(QStringList, messages);

    ModemSimulator &sim = addSimulator();
    QStringList arguments{QStringLiteral("write"), sim.portName()};
    // An empty profile leaves the option out altogether, for the row that uses --set alone.
    if (!profile.isEmpty())
        arguments << QStringLiteral("--profile") << writeProfile(profile);
    arguments << sets;

    const Run run = runCli(arguments);
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.out.isEmpty());
    QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per message plus the closing one. Any progress line would break the count, so this
    // also shows that no work on the port was reported.
    QCOMPARE(lines.size(), messages.size() + 1);
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(lines[i].startsWith(QStringLiteral("corvella-cli: ") + messages[i]),
                 qPrintable(lines[i]));
    QCOMPARE(lines.last(), QStringLiteral("corvella-cli: nada foi enviado"));
    // Not a byte reached the modem beyond a presence poll.
    for (const QByteArray &command : sim.receivedCommands())
        QCOMPARE(command, QByteArray(cmd::Config));
    QVERIFY(SameSettings(sim.settings(), ModemSimulator::FactorySettings()));
}

void TestCli::usageErrors_data()
{
    // PORT and PROFILE are placeholders: the simulator's port name and the profile's path are
    // known only when the row runs, and usageErrors() puts them in.
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{"erase", "PORT"};
    QTest::newRow("unknown option") << QStringList{"read", "PORT", "--colour"};
    QTest::newRow("read without a port") << QStringList{"read"};
    QTest::newRow("read of two ports") << QStringList{"read", "PORT", "PORT"};
    QTest::newRow("write without values") << QStringList{"write", "PORT"};
    QTest::newRow("write to two ports") << QStringList{"write", "PORT", "PORT", "--set", "idle=5"};
    QTest::newRow("set without a value") << QStringList{"write", "PORT", "--set", "idle"};
    QTest::newRow("provision without a profile")
        << QStringList{"provision", "PORT", "--set", "idle=5"};
    QTest::newRow("provision without ports") << QStringList{"provision", "--profile", "PROFILE"};
    // The same port given twice is refused before any work, since two jobs would otherwise write
    // to one modem.
    QTest::newRow("one port twice")
        << QStringList{"provision", "--profile", "PROFILE", "PORT", "PORT"};
    // A profile that cannot be found is wrong usage, code 2; one that is found but holds bad
    // content gives code 3.
    QTest::newRow("profile that is not there")
        << QStringList{"write", "PORT", "--profile", "/nonexistent/profile.json"};
    QTest::newRow("timeout of zero") << QStringList{"read", "PORT", "--timeout", "0"};
    // An option that exists but does not belong to the command is an error and is not silently
    // ignored.
    QTest::newRow("yes for a read") << QStringList{"read", "PORT", "--yes"};
    QTest::newRow("set for a read") << QStringList{"read", "PORT", "--set", "idle=5"};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    ModemSimulator &sim = addSimulator();
    const QString profile = writeProfile(kProfile);
    const QString link = m_dir->filePath(QStringLiteral("modem"));
    QVERIFY(QFile::link(sim.portName(), link));
    for (QString &argument : arguments) {
        if (argument == u"PORT")
            argument = sim.portName();
        else if (argument == u"PROFILE")
            argument = profile;
        else if (argument == u"LINK")
            argument = link;
    }

    const Run run = runCli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    // Whatever the specific complaint, the last line must point to --help.
    QVERIFY2(run.err.endsWith(QStringLiteral("corvella-cli: veja corvella-cli --help\n")),
             qPrintable(run.err));
    // Empty even of polls: arguments are checked before the modem is spoken to.
    QVERIFY(sim.receivedCommands().isEmpty());
}

void TestCli::missingPort()
{
    // A path inside the fresh temporary folder, so it cannot exist on the machine running the
    // test.
    const QString missing = m_dir->filePath(QStringLiteral("ttyUSB9"));
    const Run run = runCli({QStringLiteral("read"), missing});
    QCOMPARE(run.exitCode, 4);
    QVERIFY(run.out.isEmpty());
    // Error 2 is ENOENT. The port appears twice, as the prefix that says which port the line is
    // about and within the message itself.
    QVERIFY2(run.err.contains(QStringLiteral("corvella-cli: ") + missing +
                              QStringLiteral(": porta ") + missing +
                              QStringLiteral(" não encontrada (Erro 2: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("dica: veja as portas com \"corvella-cli ports\"")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("brltty")), qPrintable(run.err));
}

void TestCli::portInUse()
{
    ModemSimulator &sim = addSimulator();
    // The test holds the port open until the end of the function, so it is still taken while the
    // program runs. The check that follows makes sure the holder really got it.
    SerialPort holder;
    holder.open(sim.portName());
    QCOMPARE(holder.lastError(), 0);

    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QCOMPARE(run.exitCode, 4);
    // Error 16 is EBUSY, which must be told apart from a missing port although both end with code
    // 4.
    QVERIFY2(run.err.contains(QStringLiteral(": porta ") + sim.portName() +
                              QStringLiteral(" em uso (Erro 16: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("ModemManager")), qPrintable(run.err));
    QVERIFY(sim.receivedCommands().isEmpty());
}

void TestCli::portNotPermitted()
{
    // A file the program may not open stands in for a serial device of a
    // group the user is not in. Root may open anything, so as root the
    // program runs as "nobody".
    std::function<void()> asNobody;
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody)
            QSKIP("no user \"nobody\" to run the program as");
        // The user is looked up here, before the fork, and the ids are copied into the lambda,
        // which keeps work in the child down to plain system calls.
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        asNobody = [uid, gid] {
            // The order is essential: once setuid has given up root, the groups can no longer be
            // changed. If a step fails the child leaves through _exit, so it neither runs the
            // program as root nor runs this process's exit handlers.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        };
        // A temporary folder is open to its owner alone. Others are let in here so that the
        // refusal comes from the file itself and not from the folder around it.
        QVERIFY(QFile::setPermissions(m_dir->path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther));
    }
    const QString path = m_dir->filePath(QStringLiteral("ttyS9"));
    QFile device(path);
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    // No permission bits at all, so even the file's owner is refused when the test does not run as
    // root.
    QVERIFY(device.setPermissions(QFileDevice::Permissions()));

    const Run run = runCli({QStringLiteral("read"), path}, asNobody);
    // A build inside a folder only its owner may enter cannot be run as
    // another user at all.
    if (asNobody && run.exitCode == -1)
        QSKIP("the built program cannot be run as \"nobody\" from where it lies");
    QCOMPARE(run.exitCode, 4);
    // Error 13 is EACCES; the hint must name the group "dialout".
    QVERIFY2(run.err.contains(QStringLiteral(": sem permissão para abrir a porta ") + path +
                              QStringLiteral(" (Erro 13: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("dialout")), qPrintable(run.err));
}

void TestCli::silentModem()
{
    ModemSimulator &sim = addSimulator();
    // The empty Reply sends nothing back, whatever the command, so the presence poll goes
    // unanswered too.
    sim.setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });

    // The short timeout keeps the test quick, and its value must turn up in the message as "2 s".
    const Run run = runCli(
        {QStringLiteral("read"), sim.portName(), QStringLiteral("--timeout"), QStringLiteral("2")});
    QCOMPARE(run.exitCode, 5);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(QStringLiteral("o modem não se apresentou em 2 s")),
             qPrintable(run.err));
    // It was asked, and nothing else.
    QVERIFY(!sim.receivedCommands().isEmpty());
    QVERIFY(Conversation(sim).isEmpty());
}

void TestCli::modemSilentToAQuery()
{
    // Present to the poll, silent once asked for its port.
    ModemSimulator &sim = addSimulator();
    // The port is the third query, so the DNS and server queries are answered first and the
    // failure falls in the middle of the read.
    sim.setResponder(ModemSimulator::ReplyAlways("AT+PORT?", Reply{}));

    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QCOMPARE(run.exitCode, 5);
    QVERIFY(run.out.isEmpty());
    // Silence after a successful poll also ends with code 5, but the message names the setting
    // that got no answer.
    QVERIFY2(run.err.contains(QStringLiteral(
                 ": o modem não respondeu: Falha ao receber Porta. Tente novamente")),
             qPrintable(run.err));
}

void TestCli::refusedCommand()
{
    ModemSimulator &sim = addSimulator();
    // The pattern ends at "=", while the command sent is AT+OPER=7, so the value does not have to
    // be given here.
    sim.setResponder(ModemSimulator::ReplyAlways("AT+OPER=", Reply{{0, "ERROR\r\n"}}));

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            writeProfile(kProfile)});
    QCOMPARE(run.exitCode, 6);
    QVERIFY2(run.err.contains(sim.portName() +
                              QStringLiteral(": o modem recusou: Falha ao enviar Operadora. "
                                             "Tente novamente (resposta \"ERROR\")")),
             qPrintable(run.err));
    // The send stopped there; nothing was read back.
    QCOMPARE(Conversation(sim).last(), QByteArray("AT+OPER=7"));
}

void TestCli::readBackMismatch()
{
    // Acknowledged, but not kept.
    ModemSimulator &sim = addSimulator();
    sim.setResponder(ModemSimulator::ReplyAlways("AT+OC=", Reply{{0, "OK\r\n"}}));

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            writeProfile(kProfile)});
    QCOMPARE(run.exitCode, 7);
    QVERIFY2(run.err.contains(QStringLiteral(": o modem aceitou mas não ficou com: idle\n")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(
                 QStringLiteral("  Checagem de conexão (idle): gravado \"07\", lido \"15\"\n")),
             qPrintable(run.err));
    QCOMPARE(Conversation(sim).mid(7), kQueries);
}

void TestCli::provisionOfFourWhereOneRefuses()
{
    for (int i = 0; i < 4; ++i)
        addSimulator();
    ModemSimulator &refusing = *m_sims[2];
    refusing.setResponder(ModemSimulator::ReplyAlways("AT+SINAL=", Reply{{0, "ERROR\r\n"}}));

    QStringList arguments{QStringLiteral("provision"), QStringLiteral("--json"),
                          QStringLiteral("--profile"), writeProfile(kProfile)};
    for (const auto &sim : m_sims)
        arguments << sim->portName();
    const Run run = runCli(arguments);
    QCOMPARE(run.exitCode, 6);

    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(line.value("port").toString(), m_sims[i]->portName());
        if (i == 2) {
            QCOMPARE(line.value("result").toString(), QStringLiteral("refused"));
            QCOMPARE(line.value("exit_code").toInt(), 6);
            QCOMPARE(line.value("error").toString(),
                     QStringLiteral("o modem recusou: Falha ao enviar Qualidade mínima do sinal. "
                                    "Tente novamente (resposta \"ERROR\")"));
            continue;
        }
        QCOMPARE(line.value("result").toString(), QStringLiteral("ok"));
        QCOMPARE(line.value("exit_code").toInt(-1), 0);
        QVERIFY(SameSettings(m_sims[i]->settings(), Profiled()));
    }
    Settings halfWay = Profiled();
    halfWay.sinal = ModemSimulator::FactorySettings().sinal;
    QVERIFY(SameSettings(refusing.settings(), halfWay));
}

void TestCli::provisionSummaryAndTheWorstOutcome()
{
    ModemSimulator &sim = addSimulator();
    const QString missing = m_dir->filePath(QStringLiteral("ttyUSB9"));

    const Run run = runCli({QStringLiteral("provision"), QStringLiteral("--profile"),
                            writeProfile(kProfile), sim.portName(), missing});
    QCOMPARE(run.exitCode, 4);
    const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows[0].startsWith(QStringLiteral("PORTA")), qPrintable(run.out));
    QVERIFY2(rows[0].contains(QStringLiteral("RESULTADO")) && rows[0].endsWith("PRIMEIRO ERRO"),
             qPrintable(run.out));
    QVERIFY2(rows[1].startsWith(sim.portName() + QLatin1Char(' ')), qPrintable(run.out));
    QVERIFY2(rows[1].contains(QStringLiteral(" ok ")), qPrintable(run.out));
    QVERIFY2(rows[2].startsWith(missing + QLatin1Char(' ')), qPrintable(run.out));
    QVERIFY2(rows[2].contains(QStringLiteral(" porta indisponível (4) ")), qPrintable(run.out));
    QVERIFY2(rows[2].endsWith(QStringLiteral("não encontrada (Erro 2: No such file or directory)")),
             qPrintable(run.out));
    QVERIFY(SameSettings(sim.settings(), Profiled()));
}

void TestCli::portsAsJsonLines()
{
    const Run run = runCli({QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(run.exitCode, 0);
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonObject port = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(port.value("port").isString());
        for (const char *key : {"stable_path", "vendor_id", "product_id", "description",
                                "manufacturer", "serial_number"})
            QVERIFY2(port.contains(key), key);
    }
}

void TestCli::stablePathsFollowTheLinks()
{
    // Stand-ins for devices and the links udev would make to them.
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("dev")) && dir.mkdir(QStringLiteral("by-id")));
    for (const char *name : {"dev/ttyUSB0", "dev/ttyUSB1", "by-id/not-a-link"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB0"), byId + QStringLiteral("/usb-A-if00")));
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB1"), byId + QStringLiteral("/usb-C-if00")));
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB1"), byId + QStringLiteral("/usb-B-if00")));
    QVERIFY(QFile::link(QStringLiteral("../dev/gone"), byId + QStringLiteral("/usb-D-if00")));

    const QString devices = QFileInfo(dir.filePath(QStringLiteral("dev"))).canonicalFilePath();
    const QString links = QFileInfo(byId).canonicalFilePath();
    const QMap<QString, QString> expected = {
        {devices + QStringLiteral("/ttyUSB0"), links + QStringLiteral("/usb-A-if00")},
        {devices + QStringLiteral("/ttyUSB1"), links + QStringLiteral("/usb-B-if00")}};
    QCOMPARE(cli::StablePaths(links), expected);
    QVERIFY(cli::StablePaths(m_dir->filePath(QStringLiteral("none"))).isEmpty());
}

void TestCli::simulatorProgramHelp()
{
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(CORVELLA_SIM_BIN), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(kRunLimitMs));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(help.contains(QStringLiteral("--count <N>")), qPrintable(help));
    // Taken as an option, not as the path of a link to make.
    QVERIFY(QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                .isEmpty());
}

void TestCli::simulatorProgramServesSeveral()
{
    QProcess process;
    process.start(QStringLiteral(CORVELLA_SIM_BIN),
                  {QStringLiteral("--count"), QStringLiteral("3")});
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromLocal8Bit(process.peek(4096)).count(QLatin1Char('\n')),
                              3, 10000);
    const QStringList ports =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(ports.size(), 3);
    QCOMPARE(QSet<QString>(ports.begin(), ports.end()).size(), 3);

    // Each one answers as a modem does.
    const Run run = runCli({QStringLiteral("reset"), ports[1], QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    process.terminate();
    QVERIFY(process.waitForFinished(kRunLimitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
