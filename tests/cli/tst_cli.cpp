// corvella-cli as a process against simulated modems: what it reads, what
// it writes and verifies, the reset, every failure's exit code and message,
// a provision of several modems at once, and the simulator program it is
// tried with.

#include "provisioning/portlisting.h"
#include "cli/progressview.h"
#include "link/portslot.h"
#include "link/serialport.h"
#include "modemsimulator.h"
#include "otherreader.h"
#include "programrun.h"
#include "rules/commandset.h"
#include "simsettings.h"
#include "testlocale.h"
#include "unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using Reply = ModemSimulator::Reply;
using Settings = ModemSimulator::Settings;

namespace
{

using Run = ProgramRun;
// Far beyond what a write and its read-back take.
constexpr int kRunLimitMs = waits::kProgramMs;
using simsettings::SameSettings;

// Why a line of JSON is not one that every parser takes, or empty: valid
// UTF-8 only, no control character, DEL or C1 control left raw, no half of
// a UTF-16 pair escaped on its own, and a single object.
QString StrictJsonFault(const QByteArray &line)
{
    // Stateless decoding takes the line as the whole text, so a sequence cut off at its end counts
    // as an error instead of being kept for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(line);
    if (decoder.hasError())
        return QStringLiteral("not UTF-8");
    // Looks at decoded characters, not bytes: the values 0x80 to 0x9f are ordinary continuation
    // bytes in UTF-8, and only as characters are they C1 controls. The one control let through is
    // a newline at the very end; one in the middle would split the JSON line in two for a script
    // that reads by lines.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if ((u < 0x20 && !(u == u'\n' && i == text.size() - 1)) || u == 0x7f ||
            (u >= 0x80 && u <= 0x9f))
            return QStringLiteral("raw control U+%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    // Searches the escapes as they are written, before a parser joins them. A whole pair has one
    // high and one low half, so when the three counts agree no half stands alone. A high half on
    // its own gives 1 high and 0 pairs, and the line is refused.
    static const QRegularExpression high(QStringLiteral("\\\\u[dD][89abAB][0-9a-fA-F]{2}"));
    static const QRegularExpression pair(
        QStringLiteral("\\\\u[dD][89abAB][0-9a-fA-F]{2}\\\\u[dD][c-fC-F][0-9a-fA-F]{2}"));
    static const QRegularExpression low(QStringLiteral("\\\\u[dD][c-fC-F][0-9a-fA-F]{2}"));
    if (text.count(high) != text.count(pair) || text.count(low) != text.count(pair))
        return QStringLiteral("half of a UTF-16 pair");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A valid array parses without error too, so the check for an object comes on top of the
    // parser's own verdict.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("no JSON object: ") + error.errorString();
    return QString();
}

// Settings unlike the factory's in every field.
Settings Custom()
{
    // The values are in the modem's form, not the profile's: port 8080 is held as 08080 and
    // confirmation true as H. A write sends no command for a setting the modem already holds, so
    // the tests that expect all seven commands depend on each value here being unlike the
    // factory's.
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

// Joins the seven values with spaces for failure messages, in the order in which the program asks
// for them, so a wrong one can be found by its place.
QByteArray Describe(const Settings &s)
{
    return s.dns + " " + s.serv + " " + s.port + " " + s.oper + " " + s.inic + " " + s.oc + " " +
           s.sinal;
}

// Written unlike what a modem stores, so that a write has to convert it: the address loses its
// leading zeros, 9000 becomes 09000, the operator's name becomes its number, true becomes H and 7
// becomes 07. Profiled() and kProfiledWrites hold the results and must be changed with it.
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

// The set commands kProfile gives a factory modem: its DNS is off
// already, so the write has no command for it.
const QList<QByteArray> kProfiledWrites = {"AT+SERV=10.0.0.1", "AT+PORT=09000", "AT+OPER=7",
                                           "AT+INIC=H",        "AT+OC=07",      "AT+SINAL=25"};

// The commands a modem received, polls left out.
QList<QByteArray> Conversation(const ModemSimulator &sim)
{
    // The number of polls depends on timing and differs from run to run. Without them the list can
    // be compared whole, so a command too many, too few or out of order shows.
    QList<QByteArray> commands;
    for (const QByteArray &c : sim.receivedCommands())
        if (c != cmd::Config)
            commands << c;
    return commands;
}

// The seven queries in the order the program sends them; a full read is exactly this list.
// kCustomWrites and kKeys keep the same order, so one index means the same setting in each of the
// three.
const QList<QByteArray> kQueries = {"AT+DNS?",  "AT+SERV?", "AT+PORT?", "AT+OPER?",
                                    "AT+INIC?", "AT+OC?",   "AT+SINAL?"};

// A profile unlike the factory's in every setting: what it puts in a modem
// is Custom().
const char kCustomProfile[] = R"({"dns": true, "server": "modem.example.org", "port": 8080,
                                  "operator": 3, "confirmation": true, "idle": 30, "signal": 20})";
// In the order of kKeys, on which two uses depend: writesOnlyWhatDiffers() finds a key's command
// by its index, and the interruption tests take the first N entries as the commands sent before
// the stop.
const QList<QByteArray> kCustomWrites = {"AT+DNS=1",      "AT+SERV=modem.example.org",
                                         "AT+PORT=08080", "AT+OPER=3",
                                         "AT+INIC=H",     "AT+OC=30",
                                         "AT+SINAL=20"};
const QStringList kKeys = simsettings::Keys();

// Looks a value up by the key that profiles and JSON reports use, such as idle for the field oc,
// so that a report can be held against the simulator's state.
QByteArray Value(const Settings &s, const QString &key)
{
    return simsettings::Held(s, key);
}

// The settings a modem has when the keys given took Custom()'s values and
// the others kept the factory's.
Settings CustomIn(const QStringList &keys)
{
    // Starts from the factory settings, because the fault tables list only the keys that reached
    // the modem. With dns alone the result is the factory state with DNS on; with kKeys it is the
    // same as Custom().
    const Settings custom = Custom();
    Settings s = ModemSimulator::FactorySettings();
    for (const QString &key : keys) {
        // A pointer to a member, so one lookup by key serves to read the field from one Settings
        // and to write it in the other.
        const simsettings::Field field = simsettings::FieldFor(key);
        s.*field = custom.*field;
    }
    return s;
}

// A modem's reply with its value changed: insert goes just before the two
// closing characters, or the value is replaced when replace is set.
QByteArray WithValue(const QByteArray &reply, const QByteArray &insert, bool replace = false)
{
    // Replacing drops what follows the first colon and blank, so a value of 30 with insert 3 reads
    // as 3. Otherwise the two closing characters come off and go back on after the insert, so 30
    // with insert 1 reads as 301.
    if (replace)
        return reply.left(reply.indexOf(": ") + 2) + insert + "\r\n";
    return reply.chopped(2) + insert + "\r\n";
}

// A misbehaving modem, by name; arg names the command it picks on.
ModemSimulator::Responder Fault(ModemSimulator &sim, const QString &fault, const QByteArray &arg)
{
    // The responders returned below keep this pointer, so the simulator has to outlive them. In a
    // responder, no value leaves the command to the simulator's own answer, while an empty Reply
    // is silence. Calling builtinReply() also carries the command out: a fault that acknowledges
    // without calling it stores nothing.
    ModemSimulator *modem = &sim;
    // The last 15 bytes of every configuration report come 300 ms late.
    const auto lateReport = [modem](const QByteArray &command) -> std::optional<Reply> {
        if (command != cmd::Config)
            return std::nullopt;
        const QByteArray report = modem->builtinReply(command);
        // Each part has its own delay in milliseconds: the report arrives without its last 15
        // bytes, and those follow 300 ms later. A reader that judged the first part alone would
        // see an incomplete report.
        return Reply{{0, report.chopped(15)}, {300, report.right(15)}};
    };
    if (fault == u"late report")
        return lateReport;
    if (fault == u"not stored, late report")
        return [lateReport, arg](const QByteArray &command) -> std::optional<Reply> {
            // The OK is made up here and builtinReply() is not called, so the set command is
            // acknowledged but its value is not stored. Other commands still meet the late report.
            if (command.startsWith(arg))
                return Reply{{0, "OK\r\n"}};
            return lateReport(command);
        };
    if (fault == u"reads back more")
        return [modem, arg](const QByteArray &command) -> std::optional<Reply> {
            // Compared whole, not as a prefix, because arg is a query here. The set command goes
            // through untouched, so the modem stores the right value and only its answer about it
            // is wrong; that is why the rows using this fault are marked as not truthful.
            if (command != arg)
                return std::nullopt;
            return Reply{{0, WithValue(modem->builtinReply(command), "1")}};
        };
    if (fault == u"reads back a flood")
        return [modem, arg](const QByteArray &command) -> std::optional<Reply> {
            if (command != arg)
                return std::nullopt;
            // The digits are added after the stored value, so an idle of 30 reads back as 100002
            // characters, the length the row's message expects.
            return Reply{{0, WithValue(modem->builtinReply(command), QByteArray(100000, '9'))}};
        };
    if (fault == u"reads back less")
        return [modem, arg](const QByteArray &command) -> std::optional<Reply> {
            if (command != arg)
                return std::nullopt;
            // The whole value is replaced by a 3, which is how an idle of 30 would look with its
            // last digit lost.
            return Reply{{0, WithValue(modem->builtinReply(command), "3", true)}};
        };
    if (fault == u"late acknowledgement")
        return [modem, arg](const QByteArray &command) -> std::optional<Reply> {
            if (!command.startsWith(arg))
                return std::nullopt;
            // Stored at once, acknowledged long after the reply was counted.
            return Reply{{600, modem->builtinReply(command)}};
        };
    // Every command that starts with arg gets the text, and nothing is
    // stored.
    if (fault.startsWith(u"refuses with ") || fault.startsWith(u"answers with "))
        return ModemSimulator::ReplyAlways(
            arg, Reply{{0, fault.mid(13).toLatin1().replace("\\r\\n", "\r\n") + "\r\n"}});
    // The flag is behind a shared pointer so that copies of the lambda go on sharing it. The
    // command that sets it is still stored and acknowledged; from the next one on each command
    // gets an empty Reply, polls and read-back included.
    if (fault == u"silent after")
        return [modem, arg, silent = std::make_shared<std::atomic<bool>>(false)](
                   const QByteArray &command) -> std::optional<Reply> {
            if (*silent)
                return Reply{};
            if (!command.startsWith(arg))
                return std::nullopt;
            *silent = true;
            return Reply{{0, modem->builtinReply(command)}};
        };
    if (fault == u"hangs up after")
        return [modem, arg](const QByteArray &command) -> std::optional<Reply> {
            if (!command.startsWith(arg))
                return std::nullopt;
            // The third member drops the line once the part is sent. The value is stored and
            // acknowledged first, so the modem holds the setting although the port is gone.
            return Reply{{0, modem->builtinReply(command), true}};
        };
    // As an adapter pulled out right after the modem acknowledged.
    if (fault == u"hangs up 50 ms after")
        return [modem, arg](const QByteArray &command) -> std::optional<Reply> {
            if (!command.startsWith(arg))
                return std::nullopt;
            // Two parts: the acknowledgement at once, then no text but a hang-up 50 ms later. The
            // program has the whole answer before the line drops.
            return Reply{{0, modem->builtinReply(command)}, {50, {}, true}};
        };
    // A name that matches no branch gives an empty responder, so a new fault in a data table needs
    // its own branch above.
    return {};
}

// Every command the modem received was a whole one of those it could be
// sent, and no command was left half-written.
void CheckNothingCut(const ModemSimulator &sim)
{
    // Bytes still pending are a command whose carriage return did not come. A failed check leaves
    // this helper only, not the test that called it, so a caller that must not go on has to ask
    // QTest::currentTestFailed() itself.
    QVERIFY2(sim.pendingInput().isEmpty(), sim.pendingInput().constData());
    for (const QByteArray &command : sim.receivedCommands())
        QVERIFY2(command == cmd::Config || kQueries.contains(command) ||
                     kCustomWrites.contains(command),
                 command.constData());
}

// The per-setting report of a port's JSON line against what the modem
// holds: a setting reported as holding the profile's value holds it, one
// reported as holding another value holds that one.
void CheckReport(const QJsonObject &line, const Settings &held)
{
    const QJsonArray report = line.value("settings").toArray();
    // Checked before the loop, since an empty or missing report would otherwise pass with nothing
    // compared.
    QCOMPARE(report.size(), 7);
    // The comparison is with Custom(), so this helper fits only runs that write kCustomProfile to
    // a modem that started with the factory settings.
    const Settings custom = Custom();
    for (const QJsonValue &entry : report) {
        const QJsonObject setting = entry.toObject();
        const QString key = setting.value("key").toString();
        const QString holds = setting.value("holds").toString();
        const bool holdsProfile = Value(held, key) == Value(custom, key);
        if (holds == u"profile")
            QVERIFY2(holdsProfile, qPrintable(key));
        else if (holds == u"other")
            QVERIFY2(!holdsProfile, qPrintable(key));
        else
            QCOMPARE(holds, QStringLiteral("unknown"));
        // A setting whose command did not go out cannot have changed, and the modem started with
        // the factory settings, so it must still hold the factory's value. A report that said
        // not_sent after a command had gone out would fail here.
        if (setting.value("sent").toString() == u"not_sent")
            QVERIFY2(Value(held, key) == Value(ModemSimulator::FactorySettings(), key),
                     qPrintable(key));
    }
}

} // namespace

// Most of the work is done by the built program, run as a child process against ModemSimulator
// ports; a test then compares its exit code, its two streams and what the simulator received and
// holds. A few tests call the provisioning functions directly. runCli() is startCli() followed by
// finishRun(), and tests that act on a running program, such as those that send signals, call the
// two apart. init() and cleanup() give each test and each data row a fresh folder and no modems.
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
    void writesOnlyWhatDiffers_data();
    void writesOnlyWhatDiffers();
    void firstReadRefusedSendsEverything();
    void resetsOnlyWhenConfirmed();
    void resetRefusedWhateverFollows();

    void badValuesAreRefusedBeforeAnyByte_data();
    void badValuesAreRefusedBeforeAnyByte();
    void usageErrors_data();
    void usageErrors();
    void usageErrorWords_data();
    void usageErrorWords();
    void missingPort();
    void portInUse();
    void portNotPermitted();
    void silentModem();
    void modemSilentToAQuery();
    void refusedCommand();
    void readBackMismatch();

    void provisionOfFourWhereOneRefuses();
    void provisionSummaryAndTheWorstOutcome();

    // A misbehaving modem cannot make a write look done, and a write that
    // stops says what the modem holds.
    void verificationCannotBeFooled_data();
    void verificationCannotBeFooled();
    void failedWriteSaysWhatTheModemHolds_data();
    void failedWriteSaysWhatTheModemHolds();
    void modemLostMidWrite_data();
    void modemLostMidWrite();
    void interruptedWrite_data();
    void interruptedWrite();
    void interruptedProvision_data();
    void interruptedProvision();
    void provisionInterruptedTwice_data();
    void provisionInterruptedTwice();
    void auditOfACraftedTrail();
    void auditListsASpanOfLocalTime_data();
    void auditListsASpanOfLocalTime();
    void auditCsvForABrazilianSpreadsheet();
    void auditReadsTheBenchsOwnTrail();
    void auditOfOneStationOrOperator_data();
    void auditOfOneStationOrOperator();

    void refusedBeforeThePortIsOpened_data();
    void refusedBeforeThePortIsOpened();
    void relativePortFromTheWorkingDirectory();
    void modemTextIsEscaped();
    void portReadByAnotherProgram_data();
    void portReadByAnotherProgram();

    void portsAsJsonLines();
    void stablePathsFollowTheLinks();
    void slotIsTheLinkToTheSameDevice();

    void simulatorProgramHelp();
    void simulatorProgramServesSeveral();

    // A technician's first runs: a narrow terminal, a port another program
    // holds, messages in the technician's words, JSON for scripts.
    void shortPortNames_data();
    void shortPortNames();
    void progressFitsTheTerminal_data();
    void progressFitsTheTerminal();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void technicianMessages_data();
    void technicianMessages();
    void helpIsPortuguese();
    void helpListsEveryCommand();
    void jsonLinesForEveryOutcome_data();
    void jsonLinesForEveryOutcome();
    void interruptionSaysWhereEachPortStopped();
    void interruptedAsSoonAsCaught_data();
    void interruptedAsSoonAsCaught();

    // --- Output as part of the job ---
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void readerGoneMidWrite();
    void closedStandardStreams();
    void outsideTextIsEscaped_data();
    void outsideTextIsEscaped();
    void staleLockFileOfALiveProcess();
    void failurePrintedOnce();
    void latin1Locale();
    void durationsInTheLocalesForm_data();
    void writeSaysWhatChanged();
    void durationsInTheLocalesForm();

private:
    // Starts a modem and keeps it in m_sims until cleanup(). The reference stays valid while more
    // modems are added, because the vector holds pointers and only those move.
    ModemSimulator &addSimulator();
    // childSetup runs in the child before the program starts.
    Run runCli(const QStringList &arguments, const std::function<void()> &childSetup = {},
               const QString &workingDirectory = {});
    // Starts the program; finishRun waits for its end.
    std::unique_ptr<QProcess> startCli(const QStringList &arguments,
                                       const std::function<void()> &childSetup = {},
                                       const QString &workingDirectory = {});
    // Besides waiting, it fails the test if an escape character reached either stream, so each run
    // that goes through it is checked for that without asking.
    Run finishRun(QProcess &process);
    // Uses one file name, so a second call in a test replaces the first profile. Returns the path
    // to give to --profile.
    QString writeProfile(const QByteArray &json);
    // Fetches the columns that AddFaultColumns() declares, so it can be called only from a test
    // whose data function added them.
    void runFaultRow();

    std::vector<std::unique_ptr<ModemSimulator>> m_sims;
    // The last fault row's JSON line and report.
    QJsonObject m_faultLine;
    QString m_faultReport;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Set for the program under test (TZ, XDG_DATA_HOME), on top of this
    // process's environment; cleared before each test.
    QMap<QString, QString> m_env;
};

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_env.clear();
}

// Runs after each row, also when a check in it failed, so no simulator or file is left for the
// next one.
void TestCli::cleanup()
{
    m_sims.clear();
    m_dir.reset();
}

ModemSimulator &TestCli::addSimulator()
{
    auto sim = std::make_unique<ModemSimulator>();
    // A failed QVERIFY returns without a value, which a function that returns a reference cannot
    // do. The lambda takes that return instead: the test is marked as failed and the function goes
    // on. finishRun() and writeProfile() wrap their checks for the same reason.
    [&] { QVERIFY(sim->start()); }();
    m_sims.push_back(std::move(sim));
    return *m_sims.back();
}

Run TestCli::runCli(const QStringList &arguments, const std::function<void()> &childSetup,
                    const QString &workingDirectory)
{
    const std::unique_ptr<QProcess> process = startCli(arguments, childSetup, workingDirectory);
    return finishRun(*process);
}

std::unique_ptr<QProcess> TestCli::startCli(const QStringList &arguments,
                                            const std::function<void()> &childSetup,
                                            const QString &workingDirectory)
{
    // The program inherits the test's environment less NO_COLOR, so a setting of whoever runs the
    // tests does not change the output. The entries of m_env are put in last and win over
    // inherited ones, which is how a test sets a time zone or a data folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NO_COLOR"));
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
        env.insert(it.key(), it.value());
    return StartProgram(QStringLiteral(CORVELLA_CLI_BIN), arguments,
                        {childSetup, workingDirectory, env});
}

Run TestCli::finishRun(QProcess &process)
{
    const Run run = FinishProgram(process);
    // Neither stream is a terminal here: no cursor movements, no colour.
    [&] {
        QVERIFY2(!run.out.contains(QChar(0x1b)) && !run.err.contains(QChar(0x1b)),
                 qPrintable(run.err));
    }();
    return run;
}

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

// Reads a modem whose values all differ from the factory's, so a value made up or left at a
// default would show in the text.
void TestCli::readsTheSettings()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Standard output is compared whole, so nothing but the settings may be printed there. They
    // come in the order of kQueries, with the values in words where there are any: DNS 1 becomes
    // Ativado and H becomes Habilitado, while the port keeps its leading zero.
    QCOMPARE(run.out, QStringLiteral("DNS: Ativado\n"
                                     "IP ou nome do servidor: modem.example.org\n"
                                     "Porta: 08080\n"
                                     "Operadora: 3 - Claro\n"
                                     "Confirmar conexão: Habilitado\n"
                                     "Checagem de conexão: 30\n"
                                     "Qualidade mínima do sinal: 20\n"));
    // Progress went to standard error, one plain line per phase.
    QVERIFY2(run.err.contains(sim.portName() + QStringLiteral("  lendo\n")), qPrintable(run.err));
    // A read is the seven queries and nothing else. Together with the next check this shows that
    // reading changes nothing in the modem.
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
    // In the profile's types, not the modem's texts: 08080 comes out as the number 8080, and 1 and
    // H both as true. The output is thus a profile that can be given back to a write.
    const QJsonObject expected{{"dns", true},   {"server", "modem.example.org"}, {"port", 8080},
                               {"operator", 3}, {"confirmation", true},          {"idle", 30},
                               {"signal", 20}};
    // Comparing objects ignores the order of their members, so the check on the text below adds
    // that dns and server come first.
    QCOMPARE(document.object(), expected);
    // One line, as every JSON output of the program.
    QVERIFY(run.out.startsWith(QStringLiteral("{\"dns\":true,\"server\"")));
    QCOMPARE(run.out.count(QLatin1Char('\n')), 1);
}

// A modem unlike the factory's in each setting shows whether the settings not given are kept: any
// fallback to a default would change one of the five.
void TestCli::writesVerifiesAndKeepsWhatWasNotGiven()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    // Two settings given: the other five are read first and kept as the
    // modem has them, with no command; only the two given are written.
    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--set"),
                            QStringLiteral("idle=45"), QStringLiteral("--set"),
                            QStringLiteral("operator=Tim")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.isEmpty());

    Settings expected = Custom();
    expected.oc = "45";
    expected.oper = "6";
    QVERIFY2(SameSettings(sim.settings(), expected), Describe(sim.settings()).constData());
    // The commands go out in the order of the settings, not of the command line: idle was given
    // first, yet the operator's command comes before it. The operator is given by name and sent as
    // its number.
    const QList<QByteArray> writes = {"AT+OPER=6", "AT+OC=45"};
    QCOMPARE(Conversation(sim), kQueries + writes + kQueries);
}

// Writes a whole profile and checks it from three sides: what the modem holds, which commands it
// received, and what the JSON line says of each setting.
void TestCli::writesAProfile()
{
    ModemSimulator &sim = addSimulator();
    const QString profile = writeProfile(kProfile);

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            profile, QStringLiteral("--json")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(SameSettings(sim.settings(), Profiled()), Describe(sim.settings()).constData());
    // The modem read first, a command for each setting it lacks, the
    // read-back after them.
    QCOMPARE(Conversation(sim), kQueries + kProfiledWrites + kQueries);

    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(line.value("port").toString(), sim.portName());
    QCOMPARE(line.value("result").toString(), QStringLiteral("ok"));
    // The default of -1 keeps a missing member, which would otherwise read as 0, from passing for
    // success.
    QCOMPARE(line.value("exit_code").toInt(-1), 0);
    QVERIFY(line.value("error").isNull());
    const QJsonArray report = line.value("settings").toArray();
    QCOMPARE(report.size(), 7);
    for (const QJsonValue &entry : report) {
        const QJsonObject setting = entry.toObject();
        // The profile turns DNS off and the factory setting is off already, so DNS is reported as
        // already held, with no command sent. The other six were sent and acknowledged, and all
        // seven hold the profile's value.
        const bool dns = setting.value("key").toString() == u"dns";
        QCOMPARE(setting.value("sent").toString(),
                 dns ? QStringLiteral("already_held") : QStringLiteral("acknowledged"));
        QCOMPARE(setting.value("holds").toString(), QStringLiteral("profile"));
    }
}

// Read first, then a set command only for each setting the modem lacks,
// then every setting read back; the report says which were written and
// which the modem already had.
void TestCli::writesOnlyWhatDiffers_data()
{
    QTest::addColumn<QStringList>("lacking");
    QTest::newRow("lacks the port") << QStringList{QStringLiteral("port")};
    QTest::newRow("lacks all seven") << kKeys;
    QTest::newRow("holds all") << QStringList();
}

void TestCli::writesOnlyWhatDiffers()
{
    QFETCH(QStringList, lacking);
    ModemSimulator &sim = addSimulator();
    // The row names what the modem lacks; this is the rest. CustomIn() gives the held keys the
    // profile's values and leaves the lacking ones at the factory's, which differ from the profile
    // in each setting.
    QStringList held = kKeys;
    for (const QString &key : lacking)
        held.removeAll(key);
    sim.setSettings(CustomIn(held));

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            writeProfile(kCustomProfile), QStringLiteral("--json")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(SameSettings(sim.settings(), Custom()), Describe(sim.settings()).constData());
    QList<QByteArray> writes;
    // kKeys and kCustomWrites share one order, so the index of a lacking key finds its command.
    // Walking kKeys rather than lacking also gives the commands in the order the program must send
    // them.
    for (int i = 0; i < kKeys.size(); ++i)
        if (lacking.contains(kKeys[i]))
            writes << kCustomWrites[i];
    // Nothing written, nothing to read back: the first read is the verdict.
    QCOMPARE(Conversation(sim), writes.isEmpty() ? kQueries : kQueries + writes + kQueries);

    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(line.value("result").toString(), QStringLiteral("ok"));
    QCOMPARE(line.value("exit_code").toInt(-1), 0);
    const QJsonArray report = line.value("settings").toArray();
    QCOMPARE(report.size(), 7);
    for (const QJsonValue &entry : report) {
        const QJsonObject setting = entry.toObject();
        const QString key = setting.value("key").toString();
        QCOMPARE(setting.value("holds").toString(), QStringLiteral("profile"));
        QCOMPARE(setting.value("sent").toString(), lacking.contains(key)
                                                       ? QStringLiteral("acknowledged")
                                                       : QStringLiteral("already_held"));
    }
}

// A first read that does not come whole is no ground to skip a command:
// with every value given, the write sends all seven, as it would without
// that read, and says why.
void TestCli::firstReadRefusedSendsEverything()
{
    ModemSimulator &sim = addSimulator();
    // DNS and server already hold the profile's values. If the refused read were used after all,
    // their commands would be skipped, so seven writes below can only come from that read being
    // discarded.
    sim.setSettings(CustomIn({QStringLiteral("dns"), QStringLiteral("server")}));
    // The server's query refused once, then answered.
    sim.setResponder([refused = std::make_shared<std::atomic<bool>>(false)](
                         const QByteArray &command) -> std::optional<Reply> {
        // exchange() returns the old value, so just the first query for the server is refused, and
        // the one in the read-back gets the normal answer. The order of the condition matters:
        // another command ends it early and does not use up the one refusal.
        if (command != "AT+SERV?" || refused->exchange(true))
            return std::nullopt;
        return Reply{{0, "ERROR\r\n"}};
    });

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            writeProfile(kCustomProfile)});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(SameSettings(sim.settings(), Custom()), Describe(sim.settings()).constData());
    QVERIFY2(run.err.contains(QStringLiteral(": a leitura antes da gravação falhou (o modem "
                                             "recusou: ")) &&
                 run.err.contains(QStringLiteral("); todas as configurações foram enviadas\n")),
             qPrintable(run.err));
    // The first read went as far as the refusal; then every command, and
    // every setting read back.
    const QList<QByteArray> conversation = Conversation(sim);
    // Two commands up to the refusal, seven writes and seven queries at least. What may lie
    // between the start and the last fourteen is left open, and the size check keeps the two
    // compared parts from overlapping.
    QVERIFY(conversation.size() >= 2 + 7 + 7);
    QCOMPARE(conversation.mid(0, 2), kQueries.mid(0, 2));
    QCOMPARE(conversation.mid(conversation.size() - 14), kCustomWrites + kQueries);
}

// The same command with and without --yes. The first run must leave the modem untouched, and only
// then does the second one show that the option is what lets the reset through.
void TestCli::resetsOnlyWhenConfirmed()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());

    const Run refused = runCli({QStringLiteral("reset"), sim.portName()});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("--yes")), qPrintable(refused.err));
    // Not even a poll came, so the refusal is made before the modem is spoken to.
    QVERIFY(sim.receivedCommands().isEmpty());
    QVERIFY(SameSettings(sim.settings(), Custom()));

    const Run run = runCli({QStringLiteral("reset"), sim.portName(), QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // A reset is this one command; no query or read-back follows it.
    QCOMPARE(Conversation(sim), QList<QByteArray>{"AT+CLEAR"});
    QVERIFY(SameSettings(sim.settings(), ModemSimulator::FactorySettings()));
}

void TestCli::resetRefusedWhateverFollows()
{
    ModemSimulator &sim = addSimulator();
    sim.setSettings(Custom());
    // The answer is ERROR NOK, whose last two letters are OK, so a search for OK anywhere in the
    // text would take the refusal for an acknowledgement. The fixed reply stands in for the
    // simulator's own, so nothing is cleared and the settings checked below are the ones set
    // above.
    sim.setResponder(ModemSimulator::ReplyAlways("AT+CLEAR", Reply{{0, "ERROR NOK\r\n"}}));

    const Run run = runCli({QStringLiteral("reset"), sim.portName(), QStringLiteral("--yes")});
    QCOMPARE(run.exitCode, 6);
    QVERIFY2(
        run.err.contains(QStringLiteral("o modem recusou a restauração (resposta \"ERROR NOK\")")),
        qPrintable(run.err));
    QVERIFY(SameSettings(sim.settings(), Custom()));
}

void TestCli::badValuesAreRefusedBeforeAnyByte_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QStringList>("sets");
    // One message each, in this order.
    QTest::addColumn<QStringList>("messages");

    // The valid rest of a profile, joined after the values under test, so that the one message a
    // row expects can come from the one bad value.
    const QByteArray good = R"("server": "10.0.0.1", "port": 80, "operator": 3,
                               "confirmation": true)";
    QTest::newRow("idle 3") << R"({"dns": false, "idle": 3, "signal": 10, )" + good + "}"
                            << QStringList() << QStringList{"idle = 3: "};
    QTest::newRow("signal 36") << R"({"dns": false, "idle": 15, "signal": 36, )" + good + "}"
                               << QStringList() << QStringList{"signal = 36: "};
    // With DNS off the server has to be an address of four numbers, and this one has three.
    QTest::newRow("two dots, DNS off")
        << QByteArray(R"({"dns": false, "server": "10.0.1", "port": 80, "operator": 3,
                          "confirmation": true, "idle": 15, "signal": 10})")
        << QStringList() << QStringList{"server = \"10.0.1\": "};
    QTest::newRow("port with a letter")
        << QByteArray(R"({"dns": false, "server": "10.0.0.1", "port": "80a", "operator": 3,
                          "confirmation": true, "idle": 15, "signal": 10})")
        << QStringList() << QStringList{"port = \"80a\": "};
    // The faults are all said in one run, in the order of the settings and not of their source.
    // The operator from --set replaces the profile's valid 3, and its message quotes the 9 because
    // values from --set are texts, while idle and signal appear as the JSON numbers they were.
    QTest::newRow("all of them, and a --set")
        << QByteArray(R"({"dns": false, "server": "10.0.1", "port": "80a", "operator": 3,
                          "confirmation": true, "idle": 3, "signal": 36})")
        << QStringList{"--set", "operator=9"}
        << QStringList{"server = \"10.0.1\": ", "port = \"80a\": ", "operator = \"9\": ",
                       "idle = 3: ", "signal = 36: "};
    // The same fault as in the first row, but the value comes from --set and is therefore quoted
    // as a text.
    QTest::newRow("a --set alone")
        << QByteArray() << QStringList{"--set", "idle=3"} << QStringList{"idle = \"3\": "};
    QTest::newRow("unknown key") << QByteArray(R"({"idle": 15, "sinal": 10})") << QStringList()
                                 << QStringList{"chave desconhecida \"sinal\""};
    // The profile's file is named, and its fault said in words.
    QTest::newRow("a trailing comma")
        << QByteArray("{\"dns\": true,\n \"idle\": 15,\n}") << QStringList()
        << QStringList{"o perfil PROFILE não é JSON válido: vírgula sobrando antes de \"}\" "
                       "(linha 2, coluna 12)"};
}

// Each row must end with exit code 3, one line for each bad value in the given order, and a
// closing line that says nothing was sent.
void TestCli::badValuesAreRefusedBeforeAnyByte()
{
    QFETCH(QByteArray, profile);
    QFETCH(QStringList, sets);
    QFETCH(QStringList, messages);

    ModemSimulator &sim = addSimulator();
    QStringList arguments{QStringLiteral("write"), sim.portName()};
    // An empty profile column means that no --profile is given at all, not that the file is empty.
    if (!profile.isEmpty())
        arguments << QStringLiteral("--profile") << writeProfile(profile);
    arguments << sets;

    const Run run = runCli(arguments);
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.out.isEmpty());
    QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each bad value and the closing one. A run that stopped at the first fault, or
    // added a line of progress, would fail here.
    QCOMPARE(lines.size(), messages.size() + 1);
    for (int i = 0; i < messages.size(); ++i) {
        // writeProfile() is called again only for the path it returns; it writes the same bytes
        // over the same file.
        const QString message =
            QString(messages[i]).replace(QStringLiteral("PROFILE"), writeProfile(profile));
        QVERIFY2(lines[i].startsWith(QStringLiteral("corvella-cli: ") + message),
                 qPrintable(lines[i]));
    }
    QCOMPARE(lines.last(), QStringLiteral("corvella-cli: nada foi enviado"));
    // Not a byte reached the modem beyond a presence poll.
    for (const QByteArray &command : sim.receivedCommands())
        QCOMPARE(command, QByteArray(cmd::Config));
    QVERIFY(SameSettings(sim.settings(), ModemSimulator::FactorySettings()));
}

void TestCli::usageErrors_data()
{
    // PORT and PROFILE stand for the simulator's port and a valid profile. usageErrors() replaces
    // them where they are a whole argument.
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
    QTest::newRow("one port twice")
        << QStringList{"provision", "--profile", "PROFILE", "PORT", "PORT"};
    QTest::newRow("profile that is not there")
        << QStringList{"write", "PORT", "--profile", "/nonexistent/profile.json"};
    QTest::newRow("timeout of zero") << QStringList{"read", "PORT", "--timeout", "0"};
    QTest::newRow("yes for a read") << QStringList{"read", "PORT", "--yes"};
    QTest::newRow("set for a read") << QStringList{"read", "PORT", "--set", "idle=5"};
}

// Covers what the complaints have in common: exit code 2, nothing on standard output, a last line
// that points to --help, and a modem that received nothing. usageErrorWords() checks the words.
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
    QVERIFY2(run.err.endsWith(QStringLiteral("corvella-cli: veja corvella-cli --help\n")),
             qPrintable(run.err));
    QVERIFY(sim.receivedCommands().isEmpty());
}

// Each complaint in its words, and where a line has several faults, the one
// said: options that belong to other commands first, then an empty port
// name, how many ports, the options a command needs, those it refuses, and
// a device named twice. With --json, the same complaint as one JSON line.
void TestCli::usageErrorWords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");

    // Shared by the rows that give --profile or --set to a command that takes neither.
    const QString perCommand = QStringLiteral("--profile e --set são de write, provision e watch");
    QTest::newRow("no command") << QStringList() << "falta o comando";
    QTest::newRow("unknown command")
        << QStringList{"erase", "PORT"} << "comando desconhecido: erase";
    // Two faults in one line: the empty port name is said and the unknown command is not.
    QTest::newRow("unknown command, empty name")
        << QStringList{"erase", ""} << "o nome da porta está vazio";
    QTest::newRow("unknown command, --yes")
        << QStringList{"erase", "PORT", "--yes"} << "--yes é de reset";
    // Four faults in one line: an unknown command, an empty name, an option of another command and
    // a timeout below the least allowed. Only the timeout is said.
    QTest::newRow("timeout first")
        << QStringList{"erase", "", "--yes", "--timeout", "1"}
        << "--timeout aceita de 2 a 3600 segundos (um modem leva cerca de 1,3 s para se "
           "apresentar); veio \"1\"";
    QTest::newRow("profile for a read")
        << QStringList{"read", "PORT", "--profile", "PROFILE"} << perCommand;
    QTest::newRow("set for the doctor") << QStringList{"doctor", "--set", "idle=5"} << perCommand;
    QTest::newRow("audit for a write")
        << QStringList{"write", "PORT", "--set", "idle=5", "--audit", "TRAIL"}
        << "--audit é de watch";
    QTest::newRow("csv for a read") << QStringList{"read", "PORT", "--csv"} << "--csv é de audit";
    QTest::newRow("yes before the port count")
        << QStringList{"read", "PORT", "PORT", "--yes"} << "--yes é de reset";
    // The option of another command is said before the empty name; without --csv the row further
    // down gets the complaint about the name.
    QTest::newRow("csv before an empty name")
        << QStringList{"read", "", "--csv"} << "--csv é de audit";
    QTest::newRow("ports with a port") << QStringList{"ports", "PORT"} << "ports não recebe porta";
    QTest::newRow("ports with an empty name")
        << QStringList{"ports", ""} << "ports não recebe porta";
    QTest::newRow("read without a port") << QStringList{"read"} << "read recebe uma porta";
    QTest::newRow("read of two ports")
        << QStringList{"read", "PORT", "PORT"} << "read recebe uma porta";
    // Two ports are one too many for a read, but the empty one is complained about first.
    QTest::newRow("empty name before the count")
        << QStringList{"read", "", "PORT"} << "o nome da porta está vazio";
    // The number of ports comes before the missing confirmation, so a user is not told to add
    // --yes to a line that would still be refused.
    QTest::newRow("reset of two ports, no --yes")
        << QStringList{"reset", "PORT", "PORT"} << "reset recebe uma porta";
    QTest::newRow("reset without --yes")
        << QStringList{"reset", "PORT"}
        << "reset apaga todas as configurações do modem e volta às de fábrica; para confirmar, "
           "repita com --yes";
    QTest::newRow("write without a port")
        << QStringList{"write", "--set", "idle=5"} << "write precisa de ao menos uma porta";
    QTest::newRow("write to two ports, no values")
        << QStringList{"write", "PORT", "PORT"}
        << "write recebe uma porta; para várias, use provision";
    QTest::newRow("write without values")
        << QStringList{"write", "PORT"} << "write precisa de --profile ou --set";
    QTest::newRow("set without a value")
        << QStringList{"write", "PORT", "--set", "idle"} << "--set espera NOME=VALOR: idle";
    QTest::newRow("profile that is not there")
        << QStringList{"write", "PORT", "--profile", "/nonexistent/profile.json"}
        << "não foi possível ler o perfil /nonexistent/profile.json: arquivo não encontrado";
    QTest::newRow("provision without ports") << QStringList{"provision", "--profile", "PROFILE"}
                                             << "provision precisa de ao menos uma porta";
    QTest::newRow("provision with --set alone")
        << QStringList{"provision", "PORT", "--set", "idle=5"} << "provision precisa de --profile";
    // LINK is a symbolic link to PORT, so the two arguments differ as texts but lead to one
    // device. Writing to both at once would mix two conversations on one modem. The complaint
    // names the second of them.
    QTest::newRow("provision of a device and its link")
        << QStringList{"provision", "--profile", "PROFILE", "PORT", "LINK"}
        << "a porta LINK aparece mais de uma vez";
    QTest::newRow("watch without ports")
        << QStringList{"watch", "--json"} << "watch precisa de ao menos uma porta";
    QTest::newRow("watch without a profile")
        << QStringList{"watch", "PORT", "--json"} << "watch precisa de --profile";
    // Two faults again: --set is said before --json, which the next row shows to be refused on its
    // own.
    QTest::newRow("watch with --set and --json")
        << QStringList{"watch", "PORT", "--profile", "PROFILE", "--set", "idle=5", "--json"}
        << "watch grava só o perfil de --profile; --set não vale";
    QTest::newRow("watch with --json")
        << QStringList{"watch", "PORT", "--profile", "PROFILE", "--json"}
        << "--json não é de watch; o registro já é JSON";
    QTest::newRow("watch with --yes")
        << QStringList{"watch", "PORT", "--profile", "PROFILE", "--audit", "TRAIL", "--yes"}
        << "--yes é de reset";
    QTest::newRow("audit of two files")
        << QStringList{"audit", "TRAIL", "TRAIL"} << "audit recebe um arquivo de registro";
    QTest::newRow("since for a read")
        << QStringList{"read", "PORT", "--since", "hoje"} << "--since e --until são de audit";
    QTest::newRow("result for a provision")
        << QStringList{"provision", "--profile", "PROFILE", "PORT", "--result", "ok"}
        << "--result é de audit";
    QTest::newRow("csv-br for a watch")
        << QStringList{"watch", "PORT", "--profile", "PROFILE", "--csv-br"}
        << "--csv-br é de audit";
    QTest::newRow("audit of two files, with --csv")
        << QStringList{"audit", "TRAIL", "TRAIL", "--csv"} << "audit recebe um arquivo de registro";
    // Begins with the quotation mark that closes the refused date, so a row puts the option, the
    // date and this text together into one message.
    const QString dateWords =
        QStringLiteral("\": dê hoje, ontem, uma data como 2026-12-30 ou uma data e hora como "
                       "2026-12-30T14:00, em hora local");
    QTest::newRow("audit since tomorrow") << QStringList{"audit", "TRAIL", "--since", "amanhã"}
                                          << "--since não entende \"amanhã" + dateWords;
    QTest::newRow("audit until a day no month has")
        << QStringList{"audit", "--until", "2026-02-30"}
        << "--until não entende \"2026-02-30" + dateWords;
    // Hour 24 is refused, not taken for midnight of the next day.
    QTest::newRow("audit until an hour past the day")
        << QStringList{"audit", "TRAIL", "--until", "2026-12-30T24:00"}
        << "--until não entende \"2026-12-30T24:00" + dateWords;
    QTest::newRow("audit since a date in another form")
        << QStringList{"audit", "TRAIL", "--since", "30/12/2026"}
        << "--since não entende \"30/12/2026" + dateWords;
    // The option takes the names used in the JSON record, not the Portuguese words of the table
    // and the totals.
    QTest::newRow("audit of an unknown result")
        << QStringList{"audit", "TRAIL", "--result", "gravado"}
        << "--result não conhece \"gravado\"; os resultados são: ok, error, usage_error, "
           "invalid_value, port_unavailable, no_answer, refused, mismatch, partial_write, "
           "interrupted, aborted, no_label, already_held";
    // Results and outcomes are two sets of names: ok is a result, and the outcome for it is pass.
    QTest::newRow("audit of an unknown outcome")
        << QStringList{"audit", "TRAIL", "--outcome", "ok"}
        << "--outcome não conhece \"ok\"; os desfechos são: pass, fail, error, aborted";
    QTest::newRow("outcome for a watch")
        << QStringList{"watch", "PORT", "--profile", "PROFILE", "--outcome", "pass"}
        << "--outcome é de audit";
    QTest::newRow("a new shift for an audit") << QStringList{"audit", "TRAIL", "--new-shift"}
                                              << "--new-shift é de watch";
    QTest::newRow("operator for a provision")
        << QStringList{"provision", "--profile", "PROFILE", "PORT", "--operator", "Ana"}
        << "--station e --operator são de watch e audit";
    QTest::newRow("audit of an empty operator")
        << QStringList{"audit", "TRAIL", "--operator", ""} << "--operator precisa de um nome";
    QTest::newRow("audit as both CSVs") << QStringList{"audit", "TRAIL", "--csv", "--csv-br"}
                                        << "--csv e --csv-br não vão juntos; escolha um";
    // A label made of a blank counts as no label.
    QTest::newRow("audit of a blank label")
        << QStringList{"audit", "TRAIL", "--label", " "} << "--label precisa de uma etiqueta";
    QTest::newRow("a label required of a provision")
        << QStringList{"provision", "--profile", "PROFILE", "PORT", "--require-label"}
        << "--require-label não é de provision";
}

// Runs each line twice, as given and with --json, and compares the whole of both streams, so an
// extra line or a second complaint fails the row.
void TestCli::usageErrorWords()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    ModemSimulator &sim = addSimulator();
    const QString profile = writeProfile(kProfile);
    const QString trail = m_dir->filePath(QStringLiteral("trail.jsonl"));
    const QString link = m_dir->filePath(QStringLiteral("modem"));
    QVERIFY(QFile::link(sim.portName(), link));
    // Replaces the words wherever they stand in a text, since a complaint names a path in the
    // middle of a sentence. The text is taken by value because replace() changes it in place.
    const auto place = [&](QString text) {
        return text.replace(QStringLiteral("PORT"), sim.portName())
            .replace(QStringLiteral("PROFILE"), profile)
            .replace(QStringLiteral("TRAIL"), trail)
            .replace(QStringLiteral("LINK"), link);
    };
    for (QString &argument : arguments)
        argument = place(argument);
    complaint = place(complaint);

    // As given, and with --json where the row has none.
    QList<QStringList> runs{arguments};
    if (!arguments.contains(QStringLiteral("--json")))
        runs << arguments + QStringList{QStringLiteral("--json")};
    for (const QStringList &line : runs) {
        const Run run = runCli(line);
        QCOMPARE(run.exitCode, 2);
        // Standard error is the same with and without --json: the JSON line is an addition for
        // scripts, not a replacement for the message.
        QCOMPARE(run.err, QStringLiteral("corvella-cli: ") + complaint +
                              QStringLiteral("\ncorvella-cli: veja corvella-cli --help\n"));
        if (!line.contains(QStringLiteral("--json"))) {
            QCOMPARE(run.out, QString());
            continue;
        }
        // A JSON document cannot be built from a bare string, so the complaint goes into an array
        // of one, and the brackets are cut off after it is serialised. What is left is the
        // complaint quoted and escaped as the program must have written it. The rest is compared
        // as raw bytes, which also fixes the order of the members.
        QCOMPARE(run.rawOut, QByteArray(R"({"result":"usage_error","exit_code":2,"error":)") +
                                 QJsonDocument(QJsonArray{complaint})
                                     .toJson(QJsonDocument::Compact)
                                     .mid(1)
                                     .chopped(1) +
                                 R"(,"hint":"veja corvella-cli --help","details":[]})" + '\n');
    }
    QVERIFY(sim.receivedCommands().isEmpty());
    // A refused watch or audit must not have created the trail file either.
    QVERIFY(!QFileInfo::exists(trail));
}

// The path lies in the test's own folder, so it is certain not to exist, whatever is plugged into
// the computer.
void TestCli::missingPort()
{
    const QString missing = m_dir->filePath(QStringLiteral("ttyUSB9"));
    const Run run = runCli({QStringLiteral("read"), missing});
    QCOMPARE(run.exitCode, 4);
    QVERIFY(run.out.isEmpty());
    // The port appears twice: as the prefix that says which port a message is about, and inside
    // the message itself. The system's own words after the error number are left open.
    QVERIFY2(run.err.contains(QStringLiteral("corvella-cli: ") + missing +
                              QStringLiteral(": porta ") + missing +
                              QStringLiteral(" não encontrada (erro do sistema 2: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("dica: veja as portas com \"corvella-cli ports\"")),
             qPrintable(run.err));
    // A port that never existed was not taken by brltty.
    QVERIFY2(!run.err.contains(QStringLiteral("brltty")), qPrintable(run.err));
}

void TestCli::portInUse()
{
    ModemSimulator &sim = addSimulator();
    // Held open by this process until the test returns, so the port stays taken for the whole run.
    // It is opened through the project's own SerialPort, which leaves the lock file the message
    // below is read from.
    SerialPort holder;
    holder.open(sim.portName());
    QCOMPARE(holder.lastError(), 0);

    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QCOMPARE(run.exitCode, 4);
    // Qt's lock file names this test as the holder.
    QVERIFY2(run.err.contains(QStringLiteral(": porta ") + sim.portName() +
                              QStringLiteral(" em uso por tst_cli (PID ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("ModemManager")), qPrintable(run.err));
    // Finding the port taken must not disturb the program that holds it: not a poll was sent.
    QVERIFY(sim.receivedCommands().isEmpty());
}

void TestCli::portNotPermitted()
{
    // A file the program may not open stands in for a serial device of a
    // group the user is not in. Root may open anything, so as root the
    // program runs as "nobody", from a copy in the test's own open folder
    // (the build tree may be where nobody cannot go).
    if (!unprivileged::Available())
        QSKIP("no user \"nobody\" to run the program as");
    // A temporary folder is open to its owner only. Without this step the other user could not
    // reach the file at all, and the refusal would come from the folder instead of the device.
    QVERIFY(unprivileged::OpenToOthers(m_dir->path()));
    const QString program =
        unprivileged::ReachableProgram(QStringLiteral(CORVELLA_CLI_BIN), m_dir->path());
    QVERIFY2(!program.isEmpty(), "the program could not be copied where nobody may run it");
    const QString path = m_dir->filePath(QStringLiteral("ttyS9"));
    QFile device(path);
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    // No permission is left for anyone, the owner included, so an ordinary user is refused as
    // well. Root would still get through, which is why the child changes its user.
    QVERIFY(device.setPermissions(QFileDevice::Permissions()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NO_COLOR"));
    // Not runCli(), because the program is a copy at another path and the child has to change its
    // user before it starts. finishRun() still makes its usual checks.
    const std::unique_ptr<QProcess> process =
        StartProgram(program, {QStringLiteral("read"), path},
                     {unprivileged::ChildSetup(), QString(), env});
    const Run run = finishRun(*process);
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(QStringLiteral(": sem permissão para abrir a porta ") + path +
                              QStringLiteral(" (erro do sistema 13: ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("dialout")), qPrintable(run.err));
}

// A modem that answers nothing at all, not even the poll, as opposed to modemSilentToAQuery(),
// where it presents itself first. Both end with exit code 5 but with different words.
void TestCli::silentModem()
{
    ModemSimulator &sim = addSimulator();
    sim.setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });

    // Two seconds is the least that --timeout accepts, which keeps the wait short.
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
    // Only this query goes unanswered. The poll and the queries before it get the simulator's own
    // replies, so the failure comes in the middle of the read, and the message must name the
    // setting that was asked for.
    sim.setResponder(ModemSimulator::ReplyAlways("AT+PORT?", Reply{}));

    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QCOMPARE(run.exitCode, 5);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(QStringLiteral(
                 ": o modem não respondeu: Falha ao receber Porta. Tente novamente")),
             qPrintable(run.err));
}

void TestCli::refusedCommand()
{
    ModemSimulator &sim = addSimulator();
    // The match is by prefix, and the equals sign confines it to the set command. The query for
    // the operator is still answered, so the read-back that follows the refusal can say what the
    // modem holds.
    sim.setResponder(ModemSimulator::ReplyAlways("AT+OPER=", Reply{{0, "ERROR\r\n"}}));

    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            writeProfile(kProfile)});
    // The settings before the operator were written: the modem is half
    // written, and says so with the refusal that stopped the send.
    QCOMPARE(run.exitCode, 8);
    // The lists are made from the read-back and not from the commands: DNS counts among the values
    // of the profile although no command was sent for it. The message is compared up to its line
    // end, so each setting has to be in the right list.
    QVERIFY2(run.err.contains(sim.portName() +
                              QStringLiteral(": gravado em parte (o modem recusou: Falha ao "
                                             "enviar Operadora. Tente novamente (resposta "
                                             "\"ERROR\")); com o valor do perfil: dns, server, "
                                             "port; com outro valor: operator, confirmation, "
                                             "idle, signal\n")),
             qPrintable(run.err));
    // The send stopped there; then the modem was read back. Its DNS was
    // off already: no command for it.
    QCOMPARE(Conversation(sim), kQueries + kProfiledWrites.mid(0, 3) + kQueries);
    // The row for DNS shows false twice, as wanted and as held, then that it agrees with the
    // profile and that the modem already had it.
    QVERIFY2(run.err.contains(
                 QRegularExpression(QStringLiteral("\n  dns +false +false +perfil +já tinha\n"))),
             qPrintable(run.err));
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
    // The two values are in the modem's form: the profile's 7 is shown as 07, and 15 is the
    // factory value that the modem kept.
    QVERIFY2(run.err.contains(
                 QStringLiteral("  Checagem de conexão (idle): gravado \"07\", lido \"15\"\n")),
             qPrintable(run.err));
    // The acknowledgement lets the send run to its end, so all commands go out; the fault appears
    // only in the read-back after them.
    QCOMPARE(Conversation(sim), kQueries + kProfiledWrites + kQueries);
}

// Four modems at once, one of which refuses a command. The other three must be written as if it
// were not there, and the run must still not look like a success.
void TestCli::provisionOfFourWhereOneRefuses()
{
    for (int i = 0; i < 4; ++i)
        addSimulator();
    // The third of four, so there are ports both before and after it in the list that must not be
    // affected. It refuses the last command of the profile, when the others are already in the
    // modem.
    ModemSimulator &refusing = *m_sims[2];
    refusing.setResponder(ModemSimulator::ReplyAlways("AT+SINAL=", Reply{{0, "ERROR\r\n"}}));

    QStringList arguments{QStringLiteral("provision"), QStringLiteral("--json"),
                          QStringLiteral("--profile"), writeProfile(kProfile)};
    for (const auto &sim : m_sims)
        arguments << sim->portName();
    const Run run = runCli(arguments);
    // One partial write decides the exit code of the run, although three ports succeeded.
    QCOMPARE(run.exitCode, 8);

    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        // The lines come in the order of the arguments, whichever modem finishes first, so a
        // script can match them by position.
        QCOMPARE(line.value("port").toString(), m_sims[i]->portName());
        if (i == 2) {
            // Six settings written, the seventh refused.
            QCOMPARE(line.value("result").toString(), QStringLiteral("partial_write"));
            QCOMPARE(line.value("exit_code").toInt(), 8);
            QCOMPARE(line.value("cause").toString(), QStringLiteral("refused"));
            QCOMPARE(line.value("error").toString(),
                     QStringLiteral("gravado em parte (o modem recusou: Falha ao enviar Qualidade "
                                    "mínima do sinal. Tente novamente (resposta \"ERROR\")); com "
                                    "o valor do perfil: dns, server, port, operator, "
                                    "confirmation, idle; com outro valor: signal"));
            continue;
        }
        QCOMPARE(line.value("result").toString(), QStringLiteral("ok"));
        QCOMPARE(line.value("exit_code").toInt(-1), 0);
        QVERIFY(SameSettings(m_sims[i]->settings(), Profiled()));
    }
    // The refusing modem must hold the whole profile but the signal, which keeps its factory
    // value.
    Settings halfWay = Profiled();
    halfWay.sinal = ModemSimulator::FactorySettings().sinal;
    QVERIFY(SameSettings(refusing.settings(), halfWay));
}

// One good port and one that does not exist, without --json: the result is a table with a heading
// and a row for each port in the order given.
void TestCli::provisionSummaryAndTheWorstOutcome()
{
    ModemSimulator &sim = addSimulator();
    const QString missing = m_dir->filePath(QStringLiteral("ttyUSB9"));

    const Run run = runCli({QStringLiteral("provision"), QStringLiteral("--profile"),
                            writeProfile(kProfile), sim.portName(), missing});
    // The good port does not hide the missing one: the run ends with the code that the missing
    // port has in its row.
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
    QVERIFY2(rows[2].endsWith(
                 QStringLiteral("não encontrada (erro do sistema 2: No such file or directory)")),
             qPrintable(run.out));
    QVERIFY(SameSettings(sim.settings(), Profiled()));
}

// --- A modem that misbehaves, a write that stops ---

// Columns shared by the fault tables. Each row writes kCustomProfile to a
// modem with the factory settings and one fault, and says which settings
// the modem must hold afterwards. No row may end in success unless the
// modem holds every value of the profile.
static void AddFaultColumns()
{
    // The values of a row are taken in the order of these columns. A data function that needs one
    // more column adds it after this call, as modemLostMidWrite_data() does. The fault is one of
    // the names that Fault() knows, and arg is the command it acts on.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("arg");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stored");
    // The modem reports what it holds, so the per-setting report can be
    // checked against its state.
    QTest::addColumn<bool>("truthful");
    QTest::addColumn<QString>("message");
}

// Writes kCustomProfile to a factory-fresh modem with the row's fault, then compares the exit
// code, the modem's real state, the message and the JSON report. The line and the text are kept
// for a caller that has more to check.
void TestCli::runFaultRow()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, arg);
    QFETCH(int, exitCode);
    QFETCH(QStringList, stored);
    QFETCH(bool, truthful);
    QFETCH(QString, message);

    ModemSimulator &sim = addSimulator();
    // Set before the program starts, so the first read meets the fault as well as the read-back.
    sim.setResponder(Fault(sim, fault, arg));
    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--json"),
                            QStringLiteral("--profile"), writeProfile(kCustomProfile)});
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    const Settings held = sim.settings();
    // Compared with the simulator's memory, not with what the modem says of itself, as some faults
    // make it misreport.
    QVERIFY2(SameSettings(held, CustomIn(stored)), Describe(held).constData());
    // Holds whatever the row says in its other columns: a success is accepted only with the full
    // profile in the modem.
    if (run.exitCode == 0)
        QVERIFY(SameSettings(held, Custom()));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    CheckNothingCut(sim);

    // Works on the raw bytes, because decoding them into a QString could already hide bytes that
    // are not UTF-8.
    QCOMPARE(StrictJsonFault(run.rawOut), QString());
    // Whatever the modem sent, the report stays a few lines long.
    QVERIFY2(run.rawOut.size() < 16384, qPrintable(QString::number(run.rawOut.size())));
    QVERIFY2(run.err.size() < 16384, qPrintable(QString::number(run.err.size())));
    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    m_faultLine = line;
    m_faultReport = run.err;
    QCOMPARE(line.value("exit_code").toInt(-1), exitCode);
    // Where the modem misreports, the program can only repeat what it was told, and that differs
    // from the state by design, so the two are not compared.
    if (truthful)
        CheckReport(line, held);
    // The table of a half-written modem shows values as the profile gives
    // them (true, not the modem's 1).
    if (exitCode == 8) {
        // The wanted and the held value are both true, although the modem's own form for it is 1.
        static const QRegularExpression dnsRow(QStringLiteral("\n  dns +true +true +perfil "));
        QVERIFY2(run.err.contains(dnsRow), qPrintable(run.err));
    }
    // Each setting's members in the documented order, the modem's value
    // always a text.
    if (!line.value("settings").isNull()) {
        // Matched on the text, since a parsed object no longer shows the order of its members.
        // Seven matches mean one well-formed entry for each setting.
        static const QRegularExpression entry(
            QStringLiteral("\\{\"key\":\"[a-z]+\",\"profile\":[^,]+,\"modem\":(null|\"[^\"]*\"),"
                           "\"modem_length\":(null|[0-9]+),"
                           "\"holds\":\"[a-z]+\",\"sent\":\"[a-z_]+\"\\}"));
        QCOMPARE(run.out.count(entry), 7);
    }
}

void TestCli::verificationCannotBeFooled_data()
{
    AddFaultColumns();
    const QStringList all = kKeys;
    QStringList allButDns = kKeys;
    allButDns.removeOne(QStringLiteral("dns"));
    // The only row here that ends in success: a slow but honest modem must not be taken for a
    // failed write.
    QTest::newRow("honest modem, late end of the report")
        << "late report" << QByteArray() << 0 << all << true << QString();
    // Exit code 7 and not 8: all commands were sent and acknowledged, and it is the comparison
    // afterwards that fails.
    QTest::newRow("DNS acknowledged not stored, late end of the report")
        << "not stored, late report" << QByteArray("AT+DNS=") << 7 << allButDns << true
        << "o modem aceitou mas não ficou com: dns";
    // All seven values are stored, yet the write may not be called a success, because the program
    // can go only by what it reads. The added digit turns 30 into 301.
    QTest::newRow("idle read back as 301")
        << "reads back more" << QByteArray("AT+OC?") << 7 << all << false
        << "Checagem de conexão (idle): gravado \"30\", lido \"301\"";
    // The stored 08080 is the start of the 080801 read back, so a comparison that stopped at the
    // expected length would let it pass.
    QTest::newRow("port read back as 080801")
        << "reads back more" << QByteArray("AT+PORT?") << 7 << all << false
        << "Porta (port): gravado \"08080\", lido \"080801\"";
    // A flood is reported, not copied: the line stays short and says how
    // long the value was.
    QTest::newRow("idle read back as a flood") << "reads back a flood" << QByteArray("AT+OC?") << 7
                                               << all << false << "(100002 caracteres)";
    // The reverse of the row with 301: here what is read is only the start of what was written.
    QTest::newRow("idle read back as 3")
        << "reads back less" << QByteArray("AT+OC?") << 7 << all << false
        << "Checagem de conexão (idle): gravado \"30\", lido \"3\"";
    // The value under another setting's label is no value of idle's.
    QStringList allButIdle = kKeys;
    allButIdle.removeOne(QStringLiteral("idle"));
    // Without a closing equals or question mark arg matches both the set command and the query,
    // and both get this text. The OK acknowledges the write, though nothing is stored. The 30 in
    // it is the very value wanted for idle, so only the label before it shows that it belongs to
    // another setting.
    QTest::newRow("idle not stored, read back under the signal's label")
        << "answers with OK\\r\\nSINAL: 30" << QByteArray("AT+OC") << 7 << allButIdle << true
        << "o modem não deu o valor de Checagem de conexão (resposta \"OK\\r\\nSINAL: 30\")";
    // The question mark leaves the set command alone, so idle is stored and only its query gets an
    // OK without a value. That is neither a refusal nor a match, and the write cannot be called
    // verified.
    QTest::newRow("idle read back as OK alone")
        << "answers with OK" << QByteArray("AT+OC?") << 7 << all << true
        << "o modem não deu o valor de Checagem de conexão (resposta \"OK\")";
}

void TestCli::verificationCannotBeFooled()
{
    runFaultRow();
}

void TestCli::failedWriteSaysWhatTheModemHolds_data()
{
    AddFaultColumns();
    // The acknowledgement comes 600 ms late, but the value was stored at once and it was the last
    // one. The read-back finds all seven, so the exit code is 0, and the message still tells what
    // went wrong on the way.
    QTest::newRow("signal acknowledged late, stored")
        << "late acknowledgement" << QByteArray("AT+SINAL=") << 0 << kKeys << true
        << "o modem ficou com todo o perfil, embora: o modem não respondeu";
    // The same delay on the first command stops the send there. DNS is held and the other six were
    // not sent, so this is a partial write.
    QTest::newRow("DNS acknowledged late, stored")
        << "late acknowledgement" << QByteArray("AT+DNS=") << 8 << QStringList{"dns"} << true
        << "gravado em parte (o modem não respondeu: Falha ao enviar DNS. Tente novamente); "
           "com o valor do perfil: dns; com outro valor: server, port, operator, "
           "confirmation, idle, signal";
    // Refused at the first command, with nothing stored before it. The modem is as it was, so the
    // code is that of a refusal, 6, and not that of a partial write.
    QTest::newRow("ERROR NOK to DNS")
        << "refuses with ERROR NOK" << QByteArray("AT+DNS=") << 6 << QStringList() << true
        << "o modem recusou: DNS (resposta \"ERROR NOK\")";
    // Idle is the sixth command: five settings are in the modem before it, and the signal after it
    // is not reached.
    QTest::newRow("ERROR NOK to idle")
        << "refuses with ERROR NOK" << QByteArray("AT+OC=") << 8
        << QStringList{"dns", "server", "port", "operator", "confirmation"} << true
        << "gravado em parte (o modem recusou: Checagem de conexão (resposta \"ERROR NOK\")); "
           "com o valor do perfil: dns, server, port, operator, confirmation; "
           "com outro valor: idle, signal";
    // NOK ends in OK and must still count as a refusal.
    QTest::newRow("NOK to idle")
        << "refuses with NOK" << QByteArray("AT+OC=") << 8
        << QStringList{"dns", "server", "port", "operator", "confirmation"} << true
        << "gravado em parte (o modem recusou: Checagem de conexão (resposta \"NOK\")); "
           "com o valor do perfil: dns, server, port, operator, confirmation; "
           "com outro valor: idle, signal";
    // An OK after the ERROR does not undo it. Fault() turns the escaped line break in the name
    // into a real one, so the modem sends two lines.
    QTest::newRow("ERROR, then OK, to operator")
        << "refuses with ERROR\\r\\nOK" << QByteArray("AT+OPER=") << 8
        << QStringList{"dns", "server", "port"} << true << "gravado em parte (o modem recusou: ";
}

void TestCli::failedWriteSaysWhatTheModemHolds()
{
    runFaultRow();
}

void TestCli::modemLostMidWrite_data()
{
    AddFaultColumns();
    const QStringList firstThree{"dns", "server", "port"};
    // What became of the operator's command, the one after the third.
    QTest::addColumn<QString>("operatorSent");
    // With a silent modem the operator's command did go out and got no answer, hence code 5 and
    // no_answer. In the two rows below the line dropped first, hence code 4 and not_sent.
    QTest::newRow("silent after the third setting")
        << "silent after" << QByteArray("AT+PORT=") << 5 << firstThree << true
        << "o modem não respondeu: Falha ao enviar Operadora"
        << "no_answer";
    QTest::newRow("hang-up after the third setting")
        << "hangs up after" << QByteArray("AT+PORT=") << 4 << firstThree << true
        << "a porta sumiu durante a operação"
        << "not_sent";
    QTest::newRow("hang-up 50 ms after the third setting")
        << "hangs up 50 ms after" << QByteArray("AT+PORT=") << 4 << firstThree << true
        << "a porta sumiu durante a operação"
        << "not_sent";
}

void TestCli::modemLostMidWrite()
{
    QFETCH(QString, operatorSent);
    runFaultRow();
    // A failed check inside runFaultRow() leaves only that function. Without this line the checks
    // below would judge a report that may be empty and add misleading failures.
    if (QTest::currentTestFailed())
        return;
    // Known from what the port took: not a byte of the operator's command
    // went out once the line had dropped.
    QString sent;
    for (const QJsonValue &entry : m_faultLine.value("settings").toArray())
        if (entry.toObject().value("key").toString() == u"operator")
            sent = entry.toObject().value("sent").toString();
    QCOMPARE(sent, operatorSent);
    // The words the table uses for the two JSON names that appear in the rows, so the text and the
    // JSON line are checked to agree.
    static const QHash<QString, QString> words{{"no_answer", "sem resposta"},
                                               {"not_sent", "não enviado"}};
    const QRegularExpression row(QStringLiteral("\n  operator .* %1\\b")
                                     .arg(QRegularExpression::escape(words.value(operatorSent))));
    QVERIFY2(m_faultReport.contains(row), qPrintable(m_faultReport));
    // A modem that had answered was pulled out, not taken by brltty.
    QVERIFY2(!m_faultReport.contains(QStringLiteral("brltty")), qPrintable(m_faultReport));
}

// Where a test interrupts the program: on the first poll, while a command
// is being written (its first bytes have come, not its carriage return), or
// once a command has come whole.
struct InterruptPoint {
    // ReceivedAgain waits for the second time a command comes. The queries are sent before the
    // write and again after it, so the second query for DNS marks the start of the read-back.
    enum Kind { Poll, Writing, Received, ReceivedAgain };
};

// Asked again and again while the program runs, so it only looks at what the simulator has so far.
// The command is ignored for Poll, is compared with the start of the unfinished input for Writing,
// and has to match whole for the other two.
static bool ReachedPoint(const ModemSimulator &sim, int kind, const QByteArray &command)
{
    switch (kind) {
    case InterruptPoint::Poll:
        return sim.receivedCommands().contains(QByteArray(cmd::Config));
    case InterruptPoint::Writing:
        return sim.pendingInput().startsWith(command);
    case InterruptPoint::ReceivedAgain:
        return sim.receivedCommands().count(command) >= 2;
    default:
        return sim.receivedCommands().contains(command);
    }
}

void TestCli::interruptedWrite_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("point");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stored");

    // 130 is 128 plus the number of SIGINT, 2, as shells report it; the 143 below is 128 plus
    // SIGTERM, 15. These codes say that nothing was written.
    QTest::newRow("SIGINT while the modem is polled")
        << SIGINT << int(InterruptPoint::Poll) << QByteArray() << false << 130 << QStringList();
    // The server's command is under way when the signal comes and is let finish, so the server
    // counts as stored. The port's command is no longer sent.
    QTest::newRow("SIGINT inside the server's command")
        << SIGINT << int(InterruptPoint::Writing) << QByteArray("AT+SERV=") << false << 8
        << QStringList{"dns", "server"};
    QTest::newRow("SIGTERM after the port's command")
        << SIGTERM << int(InterruptPoint::Received) << QByteArray("AT+PORT=08080") << false << 8
        << QStringList{"dns", "server", "port"};
    // The first read is let finish; nothing is written after it.
    QTest::newRow("SIGTERM during the first read")
        << SIGTERM << int(InterruptPoint::Received) << QByteArray("AT+DNS?") << false << 143
        << QStringList();
    // The commands are all out and acknowledged by then. The read-back is allowed to end, finds
    // the whole profile, and the run is a success in spite of the signal.
    QTest::newRow("SIGTERM during the read-back") << SIGTERM << int(InterruptPoint::ReceivedAgain)
                                                  << QByteArray("AT+DNS?") << false << 0 << kKeys;
    // The wait is cut short, not the record: the modem holds a setting.
    QTest::newRow("a second SIGINT ends at once")
        << SIGINT << int(InterruptPoint::Writing) << QByteArray("AT+SERV=") << true << 8
        << QStringList{"dns"};
}

// Starts the write, waits until the simulator shows the row's point, sends the signal and lets the
// program end by itself. The modem's state, the report and the list of commands must then tell the
// same story.
void TestCli::interruptedWrite()
{
    QFETCH(int, signalNumber);
    QFETCH(int, point);
    QFETCH(QByteArray, command);
    QFETCH(bool, twice);
    QFETCH(int, exitCode);
    QFETCH(QStringList, stored);

    ModemSimulator &sim = addSimulator();
    // startCli() and not runCli(), because the signal has to be sent while the program is running.
    const auto process =
        startCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--json"),
                  QStringLiteral("--profile"), writeProfile(kCustomProfile)});
    QTRY_VERIFY_WITH_TIMEOUT(ReachedPoint(sim, point, command), 30000);
    ::kill(pid_t(process->processId()), signalNumber);
    if (twice) {
        // Two pending signals of the same number are delivered as one, so the first needs time to
        // be taken before the second is sent.
        QTest::qWait(20);
        ::kill(pid_t(process->processId()), signalNumber);
    }
    const Run run = finishRun(*process);
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    if (twice)
        return; // ended at once, mid-command if need be

    CheckNothingCut(sim);
    const Settings held = sim.settings();
    QVERIFY2(SameSettings(held, CustomIn(stored)), Describe(held).constData());
    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(line.value("exit_code").toInt(-1), exitCode);
    if (exitCode > 128) {
        QCOMPARE(line.value("result").toString(), QStringLiteral("interrupted"));
        QVERIFY2(run.err.contains(QStringLiteral(": interrompido (") +
                                  (signalNumber == SIGINT ? "Ctrl+C" : "encerrado pelo sistema") +
                                  QStringLiteral(")\n")),
                 qPrintable(run.err));
        // Nothing was written, so there is no report for each setting, unlike in the partial
        // writes below.
        QVERIFY(line.value("settings").isNull());
        // A signal during the polling means that no query goes out at all. One during the first
        // read lets the seven queries finish, and no write follows them.
        QCOMPARE(Conversation(sim), point == InterruptPoint::Poll ? QList<QByteArray>() : kQueries);
        return;
    }
    CheckReport(line, held);
    if (exitCode == 8)
        QVERIFY2(run.err.contains(QStringLiteral("gravado em parte (interrompido (") +
                                  (signalNumber == SIGINT ? "Ctrl+C" : "encerrado pelo sistema") +
                                  QStringLiteral("));")),
                 qPrintable(run.err));
    // Nothing is sent after the interruption but the read-back.
    const QList<QByteArray> writes = kCustomWrites.mid(0, stored.size());
    // The factory settings lack all seven values, so each stored setting stands for one command:
    // two stored settings mean the first two entries of kCustomWrites. The read-back still asks
    // for all seven.
    QCOMPARE(Conversation(sim), kQueries + writes + kQueries);
}

void TestCli::interruptedProvision_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("point");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("SIGTERM once the second modem has its port")
        << SIGTERM << int(InterruptPoint::Received) << QByteArray("AT+PORT=08080");
    QTest::newRow("SIGINT inside the second modem's server command")
        << SIGINT << int(InterruptPoint::Writing) << QByteArray("AT+SERV=");
}

// Four modems are written at the same time and one signal stops them all. The data rows choose the
// moment by the second modem, so that this one is certain to be half-written.
void TestCli::interruptedProvision()
{
    QFETCH(int, signalNumber);
    QFETCH(int, point);
    QFETCH(QByteArray, command);

    for (int i = 0; i < 4; ++i)
        addSimulator();
    QStringList arguments{QStringLiteral("provision"), QStringLiteral("--json"),
                          QStringLiteral("--profile"), writeProfile(kCustomProfile)};
    for (const auto &sim : m_sims)
        arguments << sim->portName();
    const auto process = startCli(arguments);
    // Only the second modem is watched. The other three may be at any point when the signal comes,
    // and the loop below allows for that.
    QTRY_VERIFY_WITH_TIMEOUT(ReachedPoint(*m_sims[1], point, command), 30000);
    ::kill(pid_t(process->processId()), signalNumber);
    const Run run = finishRun(*process);

    // The second modem is half-written, whatever the others managed.
    QVERIFY2(run.exitCode == 8, qPrintable(QString::number(run.exitCode) + run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const ModemSimulator &sim = *m_sims[i];
        CheckNothingCut(sim);
        const QJsonObject line = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(line.value("port").toString(), sim.portName());
        const int code = line.value("exit_code").toInt(-1);
        const Settings held = sim.settings();
        // A port may have finished, have been stopped before its first write, or be half-written.
        // Each of the three must agree with what its modem holds: the whole profile, the factory
        // settings, or what the report says.
        if (code == 0) {
            QVERIFY(SameSettings(held, Custom()));
        } else if (code == 128 + signalNumber) {
            QVERIFY(line.value("settings").isNull());
            QVERIFY(SameSettings(held, ModemSimulator::FactorySettings()));
        } else {
            QCOMPARE(code, 8);
            QCOMPARE(line.value("result").toString(), QStringLiteral("partial_write"));
        }
        if (code != 128 + signalNumber)
            CheckReport(line, held);
    }
    // The exit code of the run does not tell which port caused it, so the second modem's own line
    // is checked as well.
    QCOMPARE(QJsonDocument::fromJson(lines[1].toUtf8()).object().value("exit_code").toInt(), 8);
}

// Ctrl+C twice 0.3 s apart, or INT, TERM and HUP within 20 ms, while four
// modems are being written: every port still has its JSON line, each line
// says what its modem holds as far as it is known, and the run ends with
// the partial-write code, never with a code that says nothing was written.
void TestCli::provisionInterruptedTwice_data()
{
    QTest::addColumn<QList<int>>("signalNumbers");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("Ctrl+C twice 0.3 s apart") << QList<int>{SIGINT, SIGINT} << 300;
    // Three signals with a pause of 10 ms after each, so the last is sent about 20 ms after the
    // first.
    QTest::newRow("INT, TERM and HUP within 20 ms") << QList<int>{SIGINT, SIGTERM, SIGHUP} << 10;
}

// Repeated signals may cut the wait for a modem short but may not cost a port its report, so the
// checks go through each line and its modem.
void TestCli::provisionInterruptedTwice()
{
    QFETCH(QList<int>, signalNumbers);
    QFETCH(int, gapMs);
    for (int i = 0; i < 4; ++i)
        addSimulator();
    QStringList arguments{QStringLiteral("provision"), QStringLiteral("--json"),
                          QStringLiteral("--profile"), writeProfile(kCustomProfile)};
    for (const auto &sim : m_sims)
        arguments << sim->portName();
    const auto process = startCli(arguments);
    // True once each modem has received its first set command. From then on no port can have been
    // left untouched, so each line must say partial_write and none may say interrupted.
    const auto writing = [this] {
        for (const auto &sim : m_sims)
            if (!sim->receivedCommands().contains(kCustomWrites.first()))
                return false;
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(writing(), "waited for every modem to be sent its first setting",
                              60000);
    for (const int signalNumber : signalNumbers) {
        ::kill(pid_t(process->processId()), signalNumber);
        QTest::qWait(gapMs);
    }
    const Run run = finishRun(*process);
    QVERIFY2(run.exitCode == 8, qPrintable(QString::number(run.exitCode) + run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    for (const QString &text : lines) {
        const QJsonObject line = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(line.value("exit_code").toInt(-1), 8);
        QCOMPARE(line.value("result").toString(), QStringLiteral("partial_write"));
        // The modem is found by the port named in the line and not by position, so this test does
        // not depend on the order of the lines.
        const auto sim = std::find_if(m_sims.cbegin(), m_sims.cend(), [&](const auto &s) {
            return s->portName() == line.value("port").toString();
        });
        QVERIFY(sim != m_sims.cend());
        const Settings held = (*sim)->settings();
        CheckReport(line, held);
        // What is said to be acknowledged is held.
        for (const QJsonValue &entry : line.value("settings").toArray()) {
            const QJsonObject setting = entry.toObject();
            const QString key = setting.value("key").toString();
            if (setting.value("sent").toString() == u"acknowledged")
                QVERIFY2(Value(held, key) == Value(Custom(), key), qPrintable(key));
        }
    }
}

// A trail crafted or damaged in every way a file can be: audit reads it in
// bounded memory, shows at most a cell's width of a huge value in the table
// (the CSV keeps it whole), never shows a code that is no exit code as one,
// counts a line of another shape as damaged and not as an attachment, and
// keeps its table in columns, text from outside escaped for the terminal
// and for a spreadsheet.
void TestCli::auditOfACraftedTrail()
{
    // The code is a JSON value and not an int, so that a record can carry a number that is no exit
    // code.
    const auto record = [](const QString &port, const QJsonValue &code, const QString &error) {
        return QJsonObject{{"started", "2026-12-15T09:14:03.120Z"},
                           {"ended", "2026-12-15T09:14:18.500Z"},
                           {"duration_ms", 15380},
                           {"port", port},
                           {"host", "bancada"},
                           {"profile", "frota.json"},
                           {"result", "ok"},
                           {"exit_code", code},
                           {"error", error}};
    };
    const QString huge(100000, QLatin1Char('x'));
    // Each record brings its own trouble: an error text of 100000 characters; full-width letters
    // in the port and a fractional code; a combining accent and a code far beyond any integer; and
    // last a direction override and a line separator in the port, with a line feed and a NUL in
    // the error.
    const QList<QJsonObject> records{
        record(QStringLiteral("/dev/ttyUSB0"), 0, huge),
        record(QStringLiteral("/dev/ｔｔｙ1"), 2.5, QString()),
        record(QStringLiteral("/dev/tty\u0301e2"), 1e300, QString()),
        record(QStringLiteral("/dev/tty3\u202e\u2028"), 0, QStringLiteral("\nfim\u0000nul")),
    };
    QByteArray bytes;
    for (const QJsonObject &line : records)
        bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // Valid JSON, but without a single member of a record. It must be counted as damaged and not
    // as an attachment with empty fields.
    bytes += "{}\n";
    const QString path = m_dir->filePath(QStringLiteral("trilha.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const Run table = runCli({QStringLiteral("audit"), path});
    QCOMPARE(table.exitCode, 0);
    // The first error alone has 100000 characters, so a table below 4000 shows that it was cut.
    QVERIFY2(table.out.size() < 4000, qPrintable(QString::number(table.out.size())));
    QVERIFY2(table.out.contains(QStringLiteral("inválido (2.5)")), qPrintable(table.out));
    QVERIFY2(table.out.contains(QStringLiteral("inválido (1e+300)")), qPrintable(table.out));
    QVERIFY2(table.out.contains(QStringLiteral("\\u202e\\u2028")), qPrintable(table.out));
    QVERIFY(!table.out.contains(QChar(0x202e)) && !table.out.contains(QChar(0x2028)));
    // The two records without a proper exit code count as failures although their result says ok.
    // The 5 is the position of the one damaged line, the empty object after the four records.
    QVERIFY2(table.out.contains(QStringLiteral("4 ligações: 2 gravados, 0 já com o perfil, 2 "
                                               "falharam; linhas danificadas ignoradas: 5")),
             qPrintable(table.out));
    // Every row's columns start at the same terminal cell: the result
    // column, "ok", after ports of wide and combining characters.
    const auto cellOf = [](const QString &line, qsizetype index) {
        int cells = 0;
        for (qsizetype i = 0; i < index; ++i) {
            const QChar c = line.at(i);
            // A combining mark takes no cell of its own and a full-width character takes two.
            // These two cases are enough for the ports written above; this is not a general rule
            // for the width of text.
            if (c.category() == QChar::Mark_NonSpacing)
                continue;
            cells += (c.unicode() >= 0xFF00 && c.unicode() <= 0xFF60) ? 2 : 1;
        }
        return cells;
    };
    const QStringList lines = table.out.split(QLatin1Char('\n'));
    // The heading fixes the cell at which the result column must start in each row.
    const int column = cellOf(lines.at(0), lines.at(0).indexOf(QStringLiteral("RESULTADO")));
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(cellOf(lines.at(i), lines.at(i).indexOf(QStringLiteral("  ok  ")) + 2), column);

    const Run csv = runCli({QStringLiteral("audit"), path, QStringLiteral("--csv")});
    QCOMPARE(csv.exitCode, 0);
    QVERIFY(csv.rawOut.contains(huge.toLatin1()));
    QVERIFY(!csv.rawOut.contains('\0'));
    // The text begins with a line feed, so an apostrophe is put before it, as before a formula.
    // The NUL is written out as a backslash and a zero, since a raw one would end the text for
    // many programs.
    QVERIFY2(csv.rawOut.contains("\"'\nfim\\0nul\""), csv.rawOut.right(400).constData());
    // The heading and four records. The damaged line has no row, and the line feed inside a field
    // is not counted as the end of one.
    QCOMPARE(csv.rawOut.count("\r\n"), 5);
}

namespace
{

// A line of a trail as the bench writes it, or as an older bench did: an
// empty started or duration is left out.
QByteArray TrailLine(const QString &port, const QString &started, const QString &result, int code,
                     std::optional<int> durationMs = std::nullopt, const QString &error = {})
{
    QJsonObject record{{"started", started},      {"port", port},     {"host", "bancada"},
                       {"profile", "frota.json"}, {"result", result}, {"exit_code", code},
                       {"error", error}};
    if (durationMs)
        record.insert(QStringLiteral("duration_ms"), *durationMs);
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

QString UtcText(const QDateTime &time)
{
    // The form the trail uses: UTC with milliseconds and a closing Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Which records a span of local time and a result take, in two time zones
// and for "hoje" and "ontem"; the table shows their starts in local time
// and their results in words, the CSV the same records as kept. A record
// whose start is no time is kept out of a listing by time, and counted.
void TestCli::auditListsASpanOfLocalTime_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("options");
    // The ports of the records shown, in order, by their last letter.
    QTest::addColumn<QString>("ports");
    QTest::addColumn<QString>("totals");
    // The first row's start in the table, where the row has a fixed one.
    QTest::addColumn<QString>("firstStart");

    const QString utc = QStringLiteral("UTC");
    const QString saoPaulo = QStringLiteral("America/Sao_Paulo");
    // Expected only where a bound of time is given. A listing by result alone takes the record
    // without a legible time as well and has nothing to add.
    const QString untimed =
        QStringLiteral("; 1 ligação ficou fora da listagem por não ter hora legível");
    // A, F and E are ok, B already had the profile, and C and D are partial writes, which count as
    // failed.
    const QString all = QStringLiteral("6 ligações: 3 gravados, 1 já com o perfil, 2 falharam");
    QTest::newRow("everything, UTC")
        << utc << QStringList() << "ABCDFE" << all << "2025-06-10 01:30:00";
    // Nothing is filtered here, only shown in local time: 01:30 in UTC is 22:30 of the day before.
    QTest::newRow("everything, São Paulo")
        << saoPaulo << QStringList() << "ABCDFE" << all << "2025-06-09 22:30:00";
    QTest::newRow("a day, UTC") << utc
                                << QStringList{"--since", "2025-06-10", "--until", "2025-06-10"}
                                << "AB"
                                << "2 ligações: 1 gravado, 1 já com o perfil, 0 falharam" + untimed
                                << "2025-06-10 01:30:00";
    // The same day begins and ends three hours later in UTC terms. A, at 01:30, falls before it,
    // and D, at 02:30 of the next UTC day, falls inside it, so the list changes from AB to BD.
    QTest::newRow("a day, São Paulo")
        << saoPaulo << QStringList{"--since", "2025-06-10", "--until", "2025-06-10"} << "BD"
        << "2 ligações: 0 gravados, 1 já com o perfil, 1 falhou" + untimed << "2025-06-10 11:00:00";
    QTest::newRow("until a moment, its own included, UTC")
        << utc << QStringList{"--until", "2025-06-10T01:30"} << "A"
        << "1 ligação: 1 gravado, 0 já com o perfil, 0 falharam" + untimed << "2025-06-10 01:30:00";
    QTest::newRow("until a moment written with a space, São Paulo")
        << saoPaulo << QStringList{"--until", "2025-06-09 22:30"} << "A"
        << "1 ligação: 1 gravado, 0 já com o perfil, 0 falharam" + untimed << "2025-06-09 22:30:00";
    // 11:00 there is 14:00 in UTC, the very start of B, and a bound includes its own moment. An
    // end given as a day runs to the end of that day, so D at 23:30 is in.
    QTest::newRow("since a moment, its own included, São Paulo")
        << saoPaulo << QStringList{"--since", "2025-06-10T11:00", "--until", "2025-06-10"} << "BD"
        << "2 ligações: 0 gravados, 1 já com o perfil, 1 falhou" + untimed << "2025-06-10 11:00:00";
    // One second after the start of B, which is therefore left out.
    QTest::newRow("since a moment with seconds, UTC")
        << utc << QStringList{"--since", "2025-06-10T14:00:01", "--until", "2025-06-11"} << "D"
        << "1 ligação: 0 gravados, 0 já com o perfil, 1 falhou" + untimed << "2025-06-11 02:30:00";
    // Without a bound of time C is listed too, and its start is shown just as it stands in the
    // record.
    QTest::newRow("one result, whatever its time")
        << utc << QStringList{"--result", "partial_write"} << "CD"
        << "2 ligações: 0 gravados, 0 já com o perfil, 2 falharam"
        << "ontem de tarde";
    QTest::newRow("one result in a day, São Paulo")
        << saoPaulo << QStringList{"--result",   "partial_write", "--since",
                                   "2025-06-10", "--until",       "2025-06-10"}
        << "D"
        << "1 ligação: 0 gravados, 0 já com o perfil, 1 falhou" + untimed << "2025-06-10 23:30:00";
    QTest::newRow("already held") << utc << QStringList{"--result", "already_held"} << "B"
                                  << "1 ligação: 0 gravados, 1 já com o perfil, 0 falharam"
                                  << "2025-06-10 14:00:00";
    // E starts at the moment the test runs, so its start cannot be written in the table, and the
    // last column stays empty.
    QTest::newRow("today, São Paulo")
        << saoPaulo << QStringList{"--since", "hoje"} << "E"
        << "1 ligação: 1 gravado, 0 já com o perfil, 0 falharam" + untimed << QString();
    QTest::newRow("yesterday, UTC")
        << utc << QStringList{"--since", "ontem", "--until", "ontem"} << "F"
        << "1 ligação: 1 gravado, 0 já com o perfil, 0 falharam" + untimed << QString();
    QTest::newRow("since yesterday, São Paulo")
        << saoPaulo << QStringList{"--since", "ontem"} << "FE"
        << "2 ligações: 2 gravados, 0 já com o perfil, 0 falharam" + untimed << QString();
}

// Asks for the same records as a table and as CSV, and compares their ports, their order and their
// totals, so the two forms cannot drift apart.
void TestCli::auditListsASpanOfLocalTime()
{
    QFETCH(QString, zone);
    QFETCH(QStringList, options);
    QFETCH(QString, ports);
    QFETCH(QString, totals);
    QFETCH(QString, firstStart);

    // São Paulo is three hours behind UTC all year: A is the 9th there, D
    // the 10th. B is written as an older bench did, without milliseconds or
    // a length; C's start is no time. F is a day before E, which is now.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray bytes =
        TrailLine("/dev/ttyA", "2025-06-10T01:30:00.000Z", "ok", 0, 15380) +
        TrailLine("/dev/ttyB", "2025-06-10T14:00:00Z", "already_held", 0) +
        TrailLine("/dev/ttyC", "ontem de tarde", "partial_write", 8, 9000, "gravado em parte") +
        TrailLine("/dev/ttyD", "2025-06-11T02:30:00.000Z", "partial_write", 8, 17600,
                  "gravado em parte") +
        TrailLine("/dev/ttyF", UtcText(now.addDays(-1)), "ok", 0, 15000) +
        TrailLine("/dev/ttyE", UtcText(now), "ok", 0, 15000);
    const QString path = m_dir->filePath(QStringLiteral("trilha.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    // Set for the program only. The trail is written in UTC, so the time zone of the test itself
    // plays no part.
    m_env.insert(QStringLiteral("TZ"), zone);

    static const QRegularExpression portOf(QStringLiteral("/dev/tty([A-F])"));
    // A line without a port adds nothing, so the result is the letters of the records shown, in
    // their order.
    const auto portsIn = [](const QStringList &lines) {
        QString letters;
        for (const QString &line : lines)
            letters += portOf.match(line).captured(1);
        return letters;
    };

    const Run table = runCli(QStringList{QStringLiteral("audit"), path} + options);
    QCOMPARE(table.exitCode, 0);
    QCOMPARE(table.err, QString());
    QStringList lines = table.out.split(QLatin1Char('\n'));
    // The calls inside these checks also shorten the list: first the empty piece after the last
    // newline goes, then the totals, then the heading. What remains is the records, which is what
    // portsIn() needs.
    QVERIFY2(lines.size() >= 3 && lines.takeLast().isEmpty(), qPrintable(table.out));
    QCOMPARE(lines.takeLast(), totals);
    QVERIFY2(lines.takeFirst().startsWith(QStringLiteral("INÍCIO ")), qPrintable(table.out));
    QCOMPARE(portsIn(lines), ports);
    if (!firstStart.isEmpty())
        QVERIFY2(lines.first().startsWith(firstStart + QLatin1Char(' ')), qPrintable(table.out));
    // The results in words, never by their JSON names.
    for (const char *word : {"partial_write", "already_held"})
        QVERIFY2(!table.out.contains(QLatin1String(word)), qPrintable(table.out));
    if (ports.contains(QLatin1Char('D')))
        QVERIFY2(table.out.contains(QStringLiteral(" gravado em parte ")), qPrintable(table.out));
    if (ports.contains(QLatin1Char('B')))
        QVERIFY2(table.out.contains(QStringLiteral(" já com o perfil ")), qPrintable(table.out));

    // The CSV takes the same records, their starts as kept, and says the
    // totals on standard error.
    const Run csv =
        runCli(QStringList{QStringLiteral("audit"), path, QStringLiteral("--csv")} + options);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(csv.err, QStringLiteral("corvella-cli: ") + totals + QLatin1Char('\n'));
    // A CSV row ends in a carriage return and a line feed. The last piece is empty, and the first
    // is the heading, which goes below.
    QStringList rows = csv.out.split(QStringLiteral("\r\n"));
    QVERIFY2(rows.size() >= 2 && rows.takeLast().isEmpty(), qPrintable(csv.out));
    rows.removeFirst();
    QCOMPARE(portsIn(rows), ports);
    if (ports.startsWith(QLatin1Char('A')))
        QVERIFY2(rows.first().startsWith(QStringLiteral("\"2025-06-10T01:30:00.000Z\",")),
                 qPrintable(csv.out));
}

// For a spreadsheet set to Brazilian Portuguese: the same quoted fields as
// the CSV, parted by semicolons, after a UTF-8 byte order mark; a field
// holding a semicolon, a quote or a formula stays one field, shown as text.
void TestCli::auditCsvForABrazilianSpreadsheet()
{
    // One field with what could break it: an equals sign at the start, as in a formula, a
    // semicolon, which is the separator here, quotation marks and letters outside ASCII.
    const QString error = QStringLiteral("=1;2 \"ação\"");
    const QByteArray bytes =
        TrailLine("/dev/ttyA", "2025-06-10T01:30:00.000Z", "ok", 0, 15380) +
        TrailLine("/dev/ttyB;1", "2025-06-10T14:00:00Z", "partial_write", 8, std::nullopt, error);
    const QString path = m_dir->filePath(QStringLiteral("trilha.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    m_env.insert(QStringLiteral("TZ"), QStringLiteral("America/Sao_Paulo"));

    const Run csv = runCli({QStringLiteral("audit"), path, QStringLiteral("--csv")});
    const Run br = runCli({QStringLiteral("audit"), path, QStringLiteral("--csv-br")});
    QCOMPARE(br.exitCode, 0);
    QCOMPARE(br.err, csv.err);
    QCOMPARE(br.err, QStringLiteral("corvella-cli: 2 ligações: 1 gravado, 0 já com o perfil, 1 "
                                    "falhou\n"));
    // No value here holds a comma, so the CSV's field boundaries are
    // exactly its "," pieces.
    QVERIFY(!error.contains(QLatin1Char(',')));
    QByteArray expected = csv.rawOut;
    // Turns the plain CSV into what the Brazilian form must be, so the two outputs can be compared
    // byte by byte, and a change to one form alone is noticed.
    expected.replace("\",\"", "\";\"");
    QCOMPARE(br.rawOut, QByteArray("\xEF\xBB\xBF") + expected);
    QCOMPARE(br.rawOut.count("\r\n"), 3);
    QVERIFY(br.rawOut.startsWith("\xEF\xBB\xBF\"started\";\"ended\";\"port\";"));
    // As kept: the start in UTC, the result by its name.
    QVERIFY2(br.rawOut.contains("\"2025-06-10T14:00:00Z\";\"\";\"/dev/ttyB;1\";"),
             br.rawOut.constData());
    // The apostrophe keeps the equals sign from starting a formula, each inner quotation mark is
    // doubled, and the semicolon stays inside the quoted field.
    QVERIFY2(br.rawOut.contains(";\"partial_write\";\"8\";\"'=1;2 \"\"ação\"\"\";"),
             br.rawOut.constData());
}

// Without a file, audit reads the trail watch keeps when it is given none,
// and says so in words where there is none yet.
void TestCli::auditReadsTheBenchsOwnTrail()
{
    // Points the program's data folder into the test's own. A trail that a real bench keeps on
    // this computer is thus neither read nor changed.
    const QString data = m_dir->filePath(QStringLiteral("dados"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    const QString trail = data + QStringLiteral("/corvella-cli/auditoria.jsonl");

    // Neither the folder nor the file exists yet. Both forms must give exit code 2 and a message
    // with the path looked at, and must leave standard output empty, so a script does not take an
    // empty CSV for an empty trail.
    for (const QStringList &line :
         {QStringList{QStringLiteral("audit")},
          QStringList{QStringLiteral("audit"), QStringLiteral("--csv")}}) {
        const Run missing = runCli(line);
        QCOMPARE(missing.exitCode, 2);
        QCOMPARE(missing.out, QString());
        QCOMPARE(missing.err, QStringLiteral("corvella-cli: nenhum registro da bancada em ") +
                                  trail +
                                  QStringLiteral(" (watch o grava ali quando não recebe --audit); "
                                                 "dê o arquivo: corvella-cli audit ARQUIVO\n"));
    }

    QVERIFY(QDir().mkpath(QFileInfo(trail).path()));
    QFile file(trail);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray line = TrailLine("/dev/ttyA", "2025-06-10T01:30:00.000Z", "ok", 0, 15380);
    QCOMPARE(file.write(line), line.size());
    file.close();
    m_env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    const Run run = runCli({QStringLiteral("audit")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("2025-06-10 01:30:00  /dev/ttyA")),
             qPrintable(run.out));
    QVERIFY2(
        run.out.endsWith(QStringLiteral("1 ligação: 1 gravado, 0 já com o perfil, 0 falharam\n")),
        qPrintable(run.out));
}

// The records of one station, of one operator, or both, matched whole; a
// record of the first form (no station, no operator) reads in the whole
// listing and is of neither. The CSV ends with the members the second form
// added, empty where a record has none.
void TestCli::auditOfOneStationOrOperator_data()
{
    QTest::addColumn<QStringList>("options");
    // The ports of the records shown, in order, by their last letter.
    QTest::addColumn<QString>("ports");

    QTest::newRow("everything") << QStringList() << "ABCD";
    QTest::newRow("one station") << QStringList{"--station", "bancada-1"} << "BC";
    // The name is the start of both stations and also the host in each record, and neither makes a
    // match.
    QTest::newRow("a station matched whole") << QStringList{"--station", "bancada"} << "";
    QTest::newRow("a station matched with its case") << QStringList{"--station", "BANCADA-1"} << "";
    QTest::newRow("one operator") << QStringList{"--operator", "Ana \"Zé\""} << "B";
    // One record has this operator and another has this station, but none has both, so the two
    // options narrow the list together.
    QTest::newRow("both") << QStringList{"--station", "bancada-2", "--operator", "Ana \"Zé\""}
                          << "";
    QTest::newRow("both, and a result")
        << QStringList{"--station", "bancada-1", "--operator", "Rui", "--result", "ok"} << "C";
}

// Mixes a record of the older form with three of the second one, and checks which of them an
// option takes and how the CSV fills the columns that a record lacks.
void TestCli::auditOfOneStationOrOperator()
{
    QFETCH(QStringList, options);
    QFETCH(QString, ports);

    // A is an older bench's line; B, C and D are of the second form, D with
    // no operator.
    const auto named = [](const QString &port, const QString &station,
                          const QJsonValue &operatorName) {
        // Takes the older form from TrailLine() and adds the members of the second, so the two
        // forms differ only in what is inserted here.
        QJsonObject record =
            QJsonDocument::fromJson(TrailLine(port, "2025-06-10T01:30:00.000Z", "ok", 0, 15380))
                .object();
        record.insert(QStringLiteral("schema"), 2);
        record.insert(QStringLiteral("version"), QStringLiteral("1.0.5.0"));
        record.insert(QStringLiteral("station"), station);
        record.insert(QStringLiteral("operator"), operatorName);
        record.insert(QStringLiteral("slot"), QJsonValue::Null);
        record.insert(QStringLiteral("adapter"), QJsonObject{{"vendor_id", "1a86"},
                                                             {"product_id", "7523"},
                                                             {"serial_number", QJsonValue::Null},
                                                             {"manufacturer", "=QinHeng"},
                                                             {"description", "USB Serial"}});
        return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    };
    const QByteArray bytes = TrailLine("/dev/ttyA", "2025-06-09T01:30:00.000Z", "ok", 0, 15380) +
                             named("/dev/ttyB", "bancada-1", "Ana \"Zé\"") +
                             named("/dev/ttyC", "bancada-1", "Rui") +
                             named("/dev/ttyD", "bancada-2", QJsonValue::Null);
    const QString path = m_dir->filePath(QStringLiteral("trilha.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    m_env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));

    // Each port ends in its own letter, so a listing can be compared as a short text such as BC.
    static const QRegularExpression portOf(QStringLiteral("/dev/tty([A-D])"));
    const auto portsIn = [](const QStringList &lines) {
        QString letters;
        for (const QString &line : lines)
            letters += portOf.match(line).captured(1);
        return letters;
    };
    const Run table = runCli(QStringList{QStringLiteral("audit"), path} + options);
    QCOMPARE(table.exitCode, 0);
    QCOMPARE(table.err, QString());
    QCOMPARE(portsIn(table.out.split(QLatin1Char('\n'))), ports);
    // The count stands twice in the text, and arg() replaces both places at once. One record takes
    // the singular forms; none takes the plural, as in 0 ligações: 0 gravados.
    QVERIFY2(table.out.endsWith(QStringLiteral("%1 %2: %1 %3, 0 já com o perfil, 0 falharam\n")
                                    .arg(ports.size())
                                    .arg(ports.size() == 1 ? "ligação" : "ligações")
                                    .arg(ports.size() == 1 ? "gravado" : "gravados")),
             qPrintable(table.out));

    const Run csv =
        runCli(QStringList{QStringLiteral("audit"), path, QStringLiteral("--csv")} + options);
    QCOMPARE(csv.exitCode, 0);
    QStringList rows = csv.out.split(QStringLiteral("\r\n"));
    QVERIFY2(rows.size() >= 2 && rows.takeLast().isEmpty(), qPrintable(csv.out));
    QVERIFY2(rows.takeFirst().endsWith(QStringLiteral(
                 "\"schema\",\"version\",\"station\",\"operator\",\"slot\","
                 "\"adapter_vendor_id\",\"adapter_product_id\",\"adapter_serial_number\","
                 "\"adapter_manufacturer\",\"adapter_description\",\"outcome\",\"attachment\","
                 "\"label\",\"attempt\"")),
             qPrintable(csv.out));
    QCOMPARE(portsIn(rows), ports);
    // The third form's columns last: the outcome derived, no attachment id;
    // no record here has a label, so the label and the attempt are empty.
    const QString third = QStringLiteral(",\"pass\",\"\",\"\",\"\"");
    // The manufacturer's leading equals sign gets an apostrophe, as the error text does in the
    // other CSV test, and the serial number that is null becomes an empty field.
    const QString adapter =
        QStringLiteral("\"1a86\",\"7523\",\"\",\"'=QinHeng\",\"USB Serial\"") + third;
    for (const QString &row : std::as_const(rows)) {
        // A record without a schema member is written as schema 1. The nine empty fields are the
        // version, the station, the operator, the slot and the five of the adapter.
        if (row.contains(QStringLiteral("/dev/ttyA")))
            QVERIFY2(
                row.endsWith(QStringLiteral("\"1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"") +
                             third),
                qPrintable(row));
        if (row.contains(QStringLiteral("/dev/ttyB")))
            QVERIFY2(row.endsWith(QStringLiteral("\"2\",\"1.0.5.0\",\"bancada-1\","
                                                 "\"Ana \"\"Zé\"\"\",\"\",") +
                                  adapter),
                     qPrintable(row));
        if (row.contains(QStringLiteral("/dev/ttyD")))
            QVERIFY2(row.endsWith(QStringLiteral("\"bancada-2\",\"\",\"\",") + adapter),
                     qPrintable(row));
    }
}

// --- Refused before the port is opened ---

void TestCli::refusedBeforeThePortIsOpened_data()
{
    QTest::addColumn<QStringList>("arguments");
    // PROFILE in arguments stands for a file holding profile, FIFO for a
    // named pipe, PORT for the simulator's port.
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QStringList write{"write", "PORT", "--profile", "PROFILE"};
    const QByteArray good = kCustomProfile;
    const QString timeout = "--timeout aceita de 2 a 3600 segundos";
    // Number parsers commonly accept nan and inf, and a comparison with nan is false in both
    // directions, so a range check written the wrong way round would let it through.
    QTest::newRow("timeout nan") << QStringList{"read", "PORT", "--timeout", "nan"} << good << 2
                                 << timeout;
    QTest::newRow("timeout inf") << QStringList{"read", "PORT", "--timeout", "inf"} << good << 2
                                 << timeout;
    QTest::newRow("timeout 0.0001")
        << QStringList{"read", "PORT", "--timeout", "0.0001"} << good << 2 << timeout;
    QTest::newRow("timeout negative")
        << QStringList{"read", "PORT", "--timeout", "-5"} << good << 2 << timeout;
    QTest::newRow("timeout beyond an hour")
        << QStringList{"read", "PORT", "--timeout", "3601"} << good << 2 << timeout;
    QTest::newRow("server of 254 characters")
        << QStringList{"write",  "PORT",  "--set",
                       "dns=on", "--set", "server=" + QString(254, QLatin1Char('a'))}
        << good << 3 << "o servidor tem 254 caracteres; um nome de servidor tem no máximo 253";
    QTest::newRow("server beyond Latin-1")
        << QStringList{"write", "PORT", "--set", "dns=on", "--set", "server=caf\u0109.example"}
        << good << 3 << "o servidor tem o caractere \"\u0109\", que a linha do modem não leva";
    QTest::newRow("server with a C1 control")
        << QStringList{"write", "PORT", "--set", "dns=on", "--set", "server=a\u0085b"} << good << 3
        << "o servidor tem um caractere de controle";
    QTest::newRow("profile of /dev/zero")
        << QStringList{"write", "PORT", "--profile", "/dev/zero"} << good << 2
        << "não foi possível ler o perfil /dev/zero: não é um arquivo comum";
    // A named pipe can hold a program up for ever when opened, so it has to be recognised by its
    // kind and refused before it is read.
    QTest::newRow("profile that is a FIFO") << QStringList{"write", "PORT", "--profile", "FIFO"}
                                            << good << 2 << ": não é um arquivo comum";
    // The 65536 blanks go right after the opening brace, where JSON allows them. The profile is
    // still valid, so its size is the only ground for refusing it.
    QTest::newRow("profile beyond 64 KiB")
        << write << QByteArray(good).insert(1, QByteArray(65536, ' ')) << 2
        << ": maior que 64 KiB, o que nenhum perfil é";
    QTest::newRow("duplicate key")
        << write << QByteArray(R"({"idle": 15, "signal": 10, "idle": 20})") << 3
        << "a chave \"idle\" aparece mais de uma vez no perfil";
    // The escape stands for the letter i, so the two keys are the same once they are read, though
    // they differ in the file.
    QTest::newRow("duplicate key, written with an escape")
        << write << QByteArray(R"({"idle": 15, "\u0069dle": 20})") << 3
        << "a chave \"idle\" aparece mais de uma vez no perfil";
    QTest::newRow("empty profile")
        << write << QByteArray("{}") << 3 << " não tem nenhuma configuração; dê ao menos uma";
    QTest::newRow("empty profile, provisioned")
        << QStringList{"provision", "--profile", "PROFILE", "PORT"} << QByteArray(" { }\n") << 3
        << " não tem nenhuma configuração; dê ao menos uma";
    QTest::newRow("relative port not in the working directory")
        << QStringList{"read", "RELATIVE"} << good << 4 << "não encontrada";
    // With DNS off an address is four numbers of digits, 0 to 255.
    const QString notFour = "endereço IP inválido: são quatro números";
    // Each of these splits into four parts at its dots, so counting dots is not enough: a part is
    // empty or holds something that is not a digit.
    for (const char *server : {"...", "10..0.1", "-0.1.2.3", "$0.1.2.3"})
        QTest::newRow(qPrintable(QStringLiteral("DNS off, server ") + server))
            << QStringList{"write",   "PORT",  "--set",
                           "dns=off", "--set", QStringLiteral("server=") + server}
            << good << 3 << notFour;
    // DNS is not given, and still the modem is not asked about it, since no command may be
    // received in any row of this test.
    QTest::newRow("a number above 255, DNS not given")
        << QStringList{"write", "PORT", "--set", "server=10.0.0.300"} << good << 3
        << "o número 300 passa de 255: um endereço IP tem quatro números de 0 a 255";
    QTest::newRow("a number above 255, DNS off")
        << QStringList{"write", "PORT", "--set", "dns=off", "--set", "server=10.256.0.1"} << good
        << 3 << "o número 256 passa de 255";
    QTest::newRow("the same setting twice in --set")
        << QStringList{"write", "PORT", "--set", "idle=10", "--set", "idle=20"} << good << 3
        << "a configuração idle aparece mais de uma vez em --set";
    QTest::newRow("an empty port name")
        << QStringList{"read", ""} << good << 2 << "o nome da porta está vazio";
    // A relative name depends on where the program was started, so the message also gives the
    // folder that was searched.
    QTest::newRow("profile not there, by a relative name")
        << QStringList{"write", "PORT", "--profile", "perfil.json"} << good << 2
        << "o perfil perfil.json: arquivo não encontrado (procurado em /";
}

void TestCli::refusedBeforeThePortIsOpened()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, profile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    ModemSimulator &sim = addSimulator();
    const QString fifo = m_dir->filePath(QStringLiteral("fifo"));
    // Opening a named pipe to read waits until someone opens it to write. Nobody does so here, so
    // a program that just opened it would hang until the run limit.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString profilePath = writeProfile(profile);
    // The simulator's device by its bare name, from a folder without it.
    const QString relative = QFileInfo(sim.portName()).fileName();
    for (QString &argument : arguments) {
        if (argument == u"PORT")
            argument = sim.portName();
        else if (argument == u"PROFILE")
            argument = profilePath;
        else if (argument == u"FIFO")
            argument = fifo;
        else if (argument == u"RELATIVE")
            argument = relative;
    }

    const Run run = runCli(arguments, {}, m_dir->path());
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The placeholders have been replaced by now, so this is for the row with the relative port:
    // its message must give the full path that was tried.
    if (arguments.contains(relative))
        QVERIFY2(run.err.contains(QDir(m_dir->path()).absoluteFilePath(relative)),
                 qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(sim.receivedCommands().isEmpty());
    QVERIFY(sim.pendingInput().isEmpty());
}

// The counterpart of the row in which the bare name is not found: here the program starts in the
// device's own folder, so the same kind of name leads to it.
void TestCli::relativePortFromTheWorkingDirectory()
{
    ModemSimulator &sim = addSimulator();
    const QFileInfo device(sim.portName());
    const Run run = runCli({QStringLiteral("read"), device.fileName()}, {}, device.absolutePath());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(Conversation(sim), kQueries);
}

void TestCli::modemTextIsEscaped()
{
    ModemSimulator &sim = addSimulator();
    Settings evil = Custom();
    // An escape sequence that clears a terminal's screen, and a bell. Printed raw, they would let
    // a modem's text act on the technician's terminal.
    evil.serv = "a\x1b[2Jb\x07";
    sim.setSettings(evil);

    // runCli checks that no escape character reached either stream.
    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("IP ou nome do servidor: a\\x1b[2Jb\\x07\n")),
             qPrintable(run.out));
    QVERIFY(!run.out.contains(QChar(7)));
}

void TestCli::portReadByAnotherProgram_data()
{
    QTest::addColumn<bool>("modemAnswers");
    // A silent modem makes the outcome certain; one that answers races the
    // other reader for every reply, and either may win.
    QTest::newRow("silent modem") << false;
    QTest::newRow("answering modem, the other reads every byte") << true;
}

// The other reader stays open for the whole run and is closed before the checks, so the program
// has to notice it while it competes for the bytes.
void TestCli::portReadByAnotherProgram()
{
    QFETCH(bool, modemAnswers);
    // A program that takes no lock holds the port open and reads from it.
    ModemSimulator &sim = addSimulator();
    if (modemAnswers)
        sim.setSettings(Custom());
    else
        sim.setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });
    auto other = std::make_unique<OtherReader>(sim.portName());
    QVERIFY(other->isOpen());

    const Run run = runCli(
        {QStringLiteral("read"), sim.portName(), QStringLiteral("--timeout"), QStringLiteral("3")});
    other.reset();
    // Bytes taken by the other reader are never a vanished port.
    QVERIFY2(!run.err.contains(QStringLiteral("sumiu")), qPrintable(run.err));
    if (run.exitCode == 0) {
        // Every reply reached the program: what it read is the modem's.
        QVERIFY(modemAnswers);
        QVERIFY2(run.out.contains(QStringLiteral("Porta: ") + QString::fromLatin1(Custom().port)),
                 qPrintable(run.out));
        return;
    }
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains(QStringLiteral("outro programa pode estar com a porta aberta")),
             qPrintable(run.err));
    // The system tells who else has the device open: this test.
    QVERIFY2(run.err.contains(QStringLiteral("a porta está aberta também por tst_cli (PID ") +
                              QString::number(::getpid()) + QStringLiteral(")")),
             qPrintable(run.err));
}

void TestCli::portsAsJsonLines()
{
    const Run run = runCli({QStringLiteral("ports"), QStringLiteral("--json")});
    QCOMPARE(run.exitCode, 0);
    // The computer may have no serial port, and then there is no line to check. The members must
    // be there for each port even where their value is not known, so a script can rely on them.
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

// The slot a trail record names: the by-path link that leads to the port's
// device, whether the port is given as the device or as another link to it
// (its by-id name); none for a device no link leads to.
void TestCli::slotIsTheLinkToTheSameDevice()
{
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("dev")) && dir.mkdir(QStringLiteral("by-path")));
    for (const char *name : {"dev/ttyUSB0", "dev/ttyUSB1"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The result is compared as text, and the path of a temporary folder may itself go through a
    // link, so the canonical form is used.
    const QString byPath = QFileInfo(dir.filePath(QStringLiteral("by-path"))).canonicalFilePath();
    const QString slot = byPath + QStringLiteral("/pci-0000:00:14.0-usb-0:2:1.0-port0");
    // A relative target, resolved from the folder of the link, as in the links udev makes.
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB0"), slot));
    // A dangling link. A port that is gone must not get a slot from it, which the check with the
    // missing device confirms.
    QVERIFY(QFile::link(QStringLiteral("../dev/gone"), byPath + QStringLiteral("/pci-x-port0")));
    const QString byId = dir.filePath(QStringLiteral("usb-A-if00"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("dev/ttyUSB0")), byId));

    QCOMPARE(PhysicalSlot(dir.filePath(QStringLiteral("dev/ttyUSB0")), byPath), slot);
    QCOMPARE(PhysicalSlot(byId, byPath), slot);
    QCOMPARE(PhysicalSlot(dir.filePath(QStringLiteral("dev/ttyUSB1")), byPath), QString());
    QCOMPARE(PhysicalSlot(dir.filePath(QStringLiteral("dev/gone")), byPath), QString());
    // A computer may have no such folder at all; the answer is then an empty slot.
    QCOMPARE(PhysicalSlot(dir.filePath(QStringLiteral("dev/ttyUSB0")),
                          m_dir->filePath(QStringLiteral("none"))),
             QString());
}

void TestCli::stablePathsFollowTheLinks()
{
    // Stand-ins for devices and the links udev would make to them.
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("dev")) && dir.mkdir(QStringLiteral("by-id")));
    // The plain file among the links must not turn up in the result, which is compared whole
    // below.
    for (const char *name : {"dev/ttyUSB0", "dev/ttyUSB1", "by-id/not-a-link"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB0"), byId + QStringLiteral("/usb-A-if00")));
    // Two links lead to the second device, and C is made before B. B is expected, so the choice
    // goes by name and not by the order in which the links were made.
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB1"), byId + QStringLiteral("/usb-C-if00")));
    QVERIFY(QFile::link(QStringLiteral("../dev/ttyUSB1"), byId + QStringLiteral("/usb-B-if00")));
    QVERIFY(QFile::link(QStringLiteral("../dev/gone"), byId + QStringLiteral("/usb-D-if00")));

    const QString devices = QFileInfo(dir.filePath(QStringLiteral("dev"))).canonicalFilePath();
    const QString links = QFileInfo(byId).canonicalFilePath();
    const QMap<QString, QString> expected = {
        {devices + QStringLiteral("/ttyUSB0"), links + QStringLiteral("/usb-A-if00")},
        {devices + QStringLiteral("/ttyUSB1"), links + QStringLiteral("/usb-B-if00")}};
    // The dangling link and the plain file have no entry, and each device has a single one.
    QCOMPARE(cli::StablePaths(links), expected);
    QVERIFY(cli::StablePaths(m_dir->filePath(QStringLiteral("none"))).isEmpty());
}

void TestCli::simulatorProgramHelp()
{
    QProcess process;
    // An empty folder, so that anything the program makes there is seen. The listing below
    // includes System entries because a dangling link is listed only with them.
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(CORVELLA_SIM_BIN), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(kRunLimitMs));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(help.contains(QStringLiteral("--count N")), qPrintable(help));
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
    // peek() leaves the text in the buffer for the read that follows. Three newlines mean that all
    // three ports have been printed.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromLocal8Bit(process.peek(4096)).count(QLatin1Char('\n')),
                              3, 10000);
    const QStringList ports =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(ports.size(), 3);
    // The set drops duplicates, so a size of three shows that the ports are three different ones.
    QCOMPARE(QSet<QString>(ports.begin(), ports.end()).size(), 3);

    // Each one answers as a modem does.
    const Run run = runCli({QStringLiteral("reset"), ports[1], QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    process.terminate();
    QVERIFY(process.waitForFinished(kRunLimitMs));
    // terminate() sends SIGTERM. A normal exit shows that the simulator handled the signal and
    // ended by itself, not that it was killed by it.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

// --- A technician's first runs ---

void TestCli::shortPortNames_data()
{
    QTest::addColumn<QStringList>("ports");
    // The number of characters a name may take. The rows with 0 have their names left uncut,
    // however long they are.
    QTest::addColumn<int>("budget");
    QTest::addColumn<QStringList>("names");

    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_");
    QTest::newRow("devices") << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << 0
                             << QStringList{"ttyUSB0", "ttyUSB1"};
    // Two ports share their name and also the folder above it, so both grow until a and b tell
    // them apart. The third is unique by its name and stays short.
    QTest::newRow("one name in two folders")
        << QStringList{"/a/x/ttyUSB0", "/b/x/ttyUSB0", "/b/x/ttyUSB1"} << 0
        << QStringList{"a/x/ttyUSB0", "b/x/ttyUSB0", "ttyUSB1"};
    QTest::newRow("by-id names within the budget")
        << QStringList{byId + "A1-if00-port0"} << 0
        << QStringList{"usb-FTDI_FT232R_USB_UART_A1-if00-port0"};
    // What the two names have in common, at the start and at the end, goes, with an ellipsis in
    // each place. The result takes 10 of the 15 characters.
    QTest::newRow("by-id names over the budget")
        << QStringList{byId + "A10K3B7Q-if00-port0", byId + "B20J9C4R-if00-port0"} << 15
        << QStringList{"\u2026A10K3B7Q\u2026", "\u2026B20J9C4R\u2026"};
    // The serials differ in their second character only, but the budget has room for the whole of
    // each: 8 characters and two ellipses.
    QTest::newRow("by-id names that share the start of the serial")
        << QStringList{byId + "A10K3B7Q-if00-port0", byId + "A20K3B7Q-if00-port0"} << 15
        << QStringList{"\u2026A10K3B7Q\u2026", "\u2026A20K3B7Q\u2026"};
    // At 20 columns: the serials' shared start goes, their ends stay.
    QTest::newRow("four by-id names at 20 columns")
        << QStringList{byId + "A10K3B7Q-if00-port0", byId + "A10K3C8R-if00-port0",
                       byId + "A10K3D9S-if00-port0", byId + "A10K3E1T-if00-port0"}
        << 7
        << QStringList{"\u2026B7Q\u2026", "\u2026C8R\u2026", "\u2026D9S\u2026", "\u2026E1T\u2026"};
    // With no other port there is nothing to tell it apart from, so the start of the name is kept:
    // nine characters and the ellipsis fill the budget of 10.
    QTest::newRow("one long name, cut")
        << QStringList{byId + "A10K3B7Q-if00-port0"} << 10 << QStringList{"usb-FTDI_\u2026"};
    // A number alone is no port's name.
    QTest::newRow("pseudo-terminals")
        << QStringList{"/dev/pts/17", "/dev/pts/3"} << 0 << QStringList{"pts/17", "pts/3"};
    // The name has no folder that could be put before the number, so it stays as it was given.
    QTest::newRow("a number in the working folder") << QStringList{"17"} << 0 << QStringList{"17"};
}

void TestCli::shortPortNames()
{
    QFETCH(QStringList, ports);
    QFETCH(int, budget);
    QFETCH(QStringList, names);
    QCOMPARE(cli::ShortPortNames(ports, budget), names);
}

void TestCli::progressFitsTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    // Narrowed to columns once the first modem is being written.
    QTest::addColumn<int>("startColumns");
    QTest::newRow("40 columns") << 40 << 40;
    QTest::newRow("80 columns") << 80 << 80;
    QTest::newRow("80 columns narrowed to 40") << 40 << 80;
}

// Runs a provision inside a tmux pane of known width, because the program draws its moving
// progress lines only on a terminal. The text of the pane is then read back and checked line by
// line.
void TestCli::progressFitsTheTerminal()
{
    QFETCH(int, columns);
    QFETCH(int, startColumns);
    const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    if (tmux.isEmpty())
        QSKIP("tmux is not installed (scripts/install-deps.sh installs it)");

    // Two modems and a port that is not there, by the long names udev gives
    // USB adapters.
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("by-id")));
    const QString prefix = dir.filePath(QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_"));
    const QStringList serials{"A10K3B7Q", "B20J9C4R", "C30X7Z1M"};
    QStringList ports;
    for (const QString &serial : serials)
        ports << prefix + serial + QStringLiteral("-if00-port0");
    // Only the first two links are made. The third port stays a name without a device and is the
    // one that fails.
    for (int i = 0; i < 2; ++i)
        QVERIFY(QFile::link(addSimulator().portName(), ports[i]));

    // A socket of its own keeps this tmux server apart from one the user may be running, and
    // kill-server ends only this one.
    const QString socket = m_dir->filePath(QStringLiteral("tmux"));
    const auto tmuxRun = [&](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
        // A test run started from inside tmux would otherwise pass that session on to this one.
        env.remove(QStringLiteral("TMUX"));
        process.setProcessEnvironment(env);
        process.start(tmux, QStringList{QStringLiteral("-S"), socket} + arguments);
        process.waitForFinished(kRunLimitMs);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    };
    // The shell prints the exit code after the program, as a mark the test can wait for. The sleep
    // keeps the pane open, since its text would be lost with it.
    const QString command = QStringLiteral(CORVELLA_CLI_BIN) +
                            QStringLiteral(" provision --profile ") + writeProfile(kProfile) +
                            QLatin1Char(' ') + ports.join(QLatin1Char(' ')) +
                            QStringLiteral("; echo \"[fim $?]\"; sleep 600");
    tmuxRun({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"),
             QString::number(startColumns), QStringLiteral("-y"), QStringLiteral("20"), command});
    if (startColumns != columns) {
        // Waits until the first modem has been sent a setting, so progress lines have already been
        // drawn at the wider size when the terminal shrinks.
        QTRY_VERIFY_WITH_TIMEOUT(m_sims[0]->receivedCommands().contains("AT+SERV=10.0.0.1"),
                                 kRunLimitMs);
        tmuxRun({QStringLiteral("resize-window"), QStringLiteral("-x"), QString::number(columns)});
    }
    // The options print the pane's text, join the lines the terminal wrapped, and begin at the
    // start of the history, so lines that scrolled out of view are included.
    const QStringList capture{QStringLiteral("capture-pane"), QStringLiteral("-p"),
                              QStringLiteral("-J"), QStringLiteral("-S"), QStringLiteral("-")};
    QTRY_VERIFY_WITH_TIMEOUT(tmuxRun(capture).contains(QStringLiteral("[fim ")), kRunLimitMs);
    const QString screen = tmuxRun(capture);
    // Ended before the checks below, because a failed one returns from the test and would leave
    // the server running.
    tmuxRun({QStringLiteral("kill-server")});

    // The screen's text, wrapped lines joined: every progress line fits in
    // one row and names its port by the part that tells it apart.
    QStringList lines = screen.split(QLatin1Char('\n'));
    for (QString &line : lines)
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    // The last progress lines are those just above the summary table.
    qsizetype table = 0;
    while (table < lines.size() && !lines[table].startsWith(QStringLiteral("PORTA ")))
        ++table;
    QVERIFY2(table >= 3 && table < lines.size(), qPrintable(screen));
    for (int i = 0; i < 3; ++i) {
        const QString line = lines[table - 3 + i];
        // Strictly less than the width: a line that filled the last column could wrap, and
        // redrawing it in place would then leave fragments behind.
        QVERIFY2(line.toUcs4().size() < columns, qPrintable(screen));
        QVERIFY2(
            line.startsWith(QStringLiteral("\u2026") + serials[i] + QStringLiteral("\u2026  ")),
            qPrintable(screen));
        if (i < 2)
            QVERIFY2(line.contains(QStringLiteral("  gravado e conferido (")), qPrintable(screen));
        else
            QVERIFY2(line.endsWith(QStringLiteral("  falhou")), qPrintable(screen));
    }
    // Nothing was overwritten or left in fragments: one result per port, and
    // the failure whole below, once (and in the summary's table).
    // (A narrowed terminal has the lines drawn anew below.)
    if (startColumns == columns) {
        // The table starts right after three lines, so each port has a single progress line that
        // was drawn over and not repeated.
        QCOMPARE(table, 3);
        QCOMPARE(screen.count(QStringLiteral("gravado e conferido")), 2);
        QCOMPARE(screen.count(QStringLiteral("falhou")), 1);
        QCOMPARE(
            screen.count(QStringLiteral(": porta ") + ports[2] + QStringLiteral(" não encontrada")),
            1);
    }
    QVERIFY2(lines.contains(QStringLiteral("corvella-cli: ") + ports[2] +
                            QStringLiteral(": porta ") + ports[2] +
                            QStringLiteral(" não encontrada (erro do sistema 2: No "
                                           "such file or directory)")),
             qPrintable(screen));
    QVERIFY2(screen.contains(QStringLiteral("[fim 4]")), qPrintable(screen));
    for (int i = 0; i < 2; ++i)
        QVERIFY(SameSettings(m_sims[i]->settings(), Profiled()));
}

void TestCli::portHeldByAnotherProgram_data()
{
    QTest::addColumn<QString>("lock");
    QTest::newRow("flock on the device") << QStringLiteral("flock");
    QTest::newRow("lock file with a live process") << QStringLiteral("file");
}

void TestCli::portHeldByAnotherProgram()
{
    QFETCH(QString, lock);
    ModemSimulator &sim = addSimulator();
    // This test process is the other program.
    const QString pid = QString::number(::getpid());
    int fd = -1;
    QString lockFile;
    if (lock == u"flock") {
        // The flags keep the port from becoming this process's controlling terminal and the open
        // from waiting for a carrier. Closing on exec matters most: a flock belongs to the open
        // file, and a descriptor inherited by the program would make it share the lock it is
        // supposed to run into.
        fd = ::open(QFile::encodeName(sim.portName()).constData(),
                    O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    } else {
        // The customary lock file of serial programs: LCK.. and the name of the device, with the
        // process number in ten characters inside.
        lockFile = QStringLiteral("/run/lock/LCK..") + QFileInfo(sim.portName()).fileName();
        QFile file(lockFile);
        // NewOnly fails when the file exists, so the lock of another program is not overwritten.
        // Where the folder cannot be written to, the row is skipped.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            QSKIP("cannot write a lock file under /run/lock");
        file.write(QStringLiteral("%1\n").arg(pid, 10).toLatin1());
    }
    const Run run = runCli({QStringLiteral("read"), sim.portName(), QStringLiteral("--json")});
    // Both kinds of lock are dropped before the checks, so a failed check leaves nothing behind on
    // the computer.
    if (fd >= 0)
        ::close(fd);
    if (!lockFile.isEmpty())
        QFile::remove(lockFile);

    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(
                 QStringLiteral(": porta ") + sim.portName() +
                 QStringLiteral(" em uso por tst_cli (PID ") + pid + QStringLiteral(") (") +
                 (lock == u"flock"
                      ? QStringLiteral("trava flock no dispositivo)")
                      : QStringLiteral("arquivo de trava ") + lockFile + QStringLiteral(")"))),
             qPrintable(run.err));
    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(line.value("result").toString(), QStringLiteral("port_unavailable"));
    // Not even opened: the other program's talk is left alone.
    QVERIFY(sim.receivedCommands().isEmpty());
}

void TestCli::technicianMessages_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The first line of the message, after "corvella-cli: "; PORT, DIR and
    // FILE as in the arguments.
    QTest::addColumn<QString>("message");
    // Said further down, the hint say.
    QTest::addColumn<QString>("more");

    // Here the values alone do not settle it: a name is valid with DNS on, and DNS is not given.
    // The modem's own setting decides, so the program has to read it first, and the message begins
    // with the port.
    QTest::newRow("server name, DNS off in the modem")
        << QStringList{"write", "PORT", "--set", "server=example.org"} << 3
        << "PORT: server = \"example.org\": com o DNS desativado o servidor deve ser um endereço IP"
        << "dica: o modem está com o DNS desativado, e assim o servidor só pode ser um "
           "endereço IP; para um nome, ative o DNS junto: --set dns=on";
    QTest::newRow("timeout of 1 s") << QStringList{"read", "PORT", "--timeout", "1"} << 2
                                    << "--timeout aceita de 2 a 3600 segundos (um modem leva "
                                       "cerca de 1,3 s para se apresentar); veio \"1\""
                                    << QString();
    // The device opens without trouble but is no terminal, so the error comes from the first
    // terminal call on it and not from opening it.
    QTest::newRow("/dev/null") << QStringList{"read", "/dev/null"} << 4
                               << "/dev/null: /dev/null não é uma porta serial (erro do sistema "
                                  "25: Inappropriate ioctl for device)"
                               << QString();
    QTest::newRow("a regular file")
        << QStringList{"read", "FILE"} << 4
        << "FILE: FILE não é uma porta serial (erro do sistema 25: " << QString();
    QTest::newRow("a relative name not found")
        << QStringList{"read", "usb-nothing"} << 4
        << "usb-nothing: porta usb-nothing não encontrada (procurada em DIR/usb-nothing, a partir "
           "da pasta atual; erro do sistema 2: No such file or directory)"
        << QString();
    // A device's name without its folder: the path to try.
    QTest::newRow("a bare device name")
        << QStringList{"read", "ttyUSB7"} << 4
        << "ttyUSB7: porta ttyUSB7 não encontrada (procurada em DIR/ttyUSB7, a partir da pasta "
           "atual; "
        << "dica: a porta do sistema com esse nome é /dev/ttyUSB7: dê o caminho inteiro; ";
    QTest::newRow("unknown option")
        << QStringList{"read", "PORT", "--colour"} << 2 << "opção desconhecida: --colour"
        << "veja corvella-cli --help";
    QTest::newRow("option without its value") << QStringList{"read", "PORT", "--timeout"} << 2
                                              << "falta o valor de --timeout" << QString();
    QTest::newRow("option that takes no value")
        << QStringList{"read", "PORT", "--json=yes"} << 2 << "--json não recebe valor" << QString();
}

void TestCli::technicianMessages()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, more);

    ModemSimulator &sim = addSimulator();
    // A process sees its working folder with the links resolved, and DIR in the expected messages
    // has to have the same form.
    const QString dir = QFileInfo(m_dir->path()).canonicalFilePath();
    const QString file = writeProfile(kProfile);
    const auto place = [&](QString text) {
        return text.replace(QStringLiteral("PORT"), sim.portName())
            .replace(QStringLiteral("FILE"), file)
            .replace(QStringLiteral("DIR"), dir);
    };
    for (QString &argument : arguments)
        argument = place(argument);

    const Run run = runCli(arguments, {}, dir);
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    // Progress goes to the same stream. The filter keeps the lines that begin a message of the
    // program, and the first of them must be the expected one.
    const QStringList lines =
        run.err.split(QLatin1Char('\n')).filter(QStringLiteral("corvella-cli: "));
    QVERIFY2(!lines.isEmpty(), qPrintable(run.err));
    QVERIFY2(lines.first().startsWith(QStringLiteral("corvella-cli: ") + place(message)),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(place(more)), qPrintable(run.err));
}

void TestCli::helpIsPortuguese()
{
    const Run run = runCli({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(QStringLiteral("Uso: corvella-cli [opções] comando [PORTA...]\n")),
             qPrintable(run.out));
    // Words from the help that Qt's command-line parser writes by itself, any of which would show
    // that part of it was left untranslated.
    for (const char *english :
         {"Usage", "Displays", "Options:", "Arguments:", "version information"})
        QVERIFY2(!run.out.contains(QLatin1String(english)), english);
    for (const char *option : {"--json", "--timeout", "--profile", "--set", "--yes", "--help"})
        QVERIFY2(run.out.contains(QLatin1String(option)), option);
}

// The help's list of commands, made from the command table, word for word.
void TestCli::helpListsEveryCommand()
{
    const Run run = runCli({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    const qsizetype start = run.out.indexOf(QStringLiteral("\nComandos:\n"));
    const qsizetype end = run.out.indexOf(QStringLiteral("\n\nOpções:\n"));
    QVERIFY2(start >= 0 && end > start, qPrintable(run.out));
    // The 2 takes in the two line feeds that end the list, so the empty line before the next
    // heading is checked as well. A change to a command's help has to be made here too.
    QCOMPARE(run.out.mid(start, end - start + 2),
             QStringLiteral(
                 "\nComandos:\n"
                 "  ports [--json]\n"
                 "      lista as portas seriais, com o caminho estável em /dev/serial/by-id\n"
                 "  read PORTA [--json]\n"
                 "      lê as sete configurações do modem (--json: como perfil)\n"
                 "  write PORTA (--profile ARQUIVO | --set NOME=VALOR ...)\n"
                 "      confere os valores, lê o modem, grava só o que difere, lê de volta e\n"
                 "      compara; o que não for dado fica como o modem tem\n"
                 "  reset PORTA --yes\n"
                 "      restaura a configuração de fábrica do modem\n"
                 "  provision --profile ARQUIVO PORTA...\n"
                 "      grava e confere o perfil em todas as portas ao mesmo tempo\n"
                 "  watch --profile ARQUIVO [--audit ARQUIVO] [--station ID] [--operator NOME]\n"
                 "        [--new-shift] [--require-label]\n"
                 "        [--store ENDEREÇO [--store-driver psql|odbc]] PORTA...\n"
                 "      bancada: grava o perfil em cada modem que aparece nas portas (nomes ou\n"
                 "      padrões entre aspas, como '/dev/ttyUSB*'), salvo se ele já o tiver;\n"
                 "      o início e o fim de cada ligação no registro, com a estação (padrão: o\n"
                 "      nome do computador) e o operador, enviado depois ao servidor de\n"
                 "      --store; mostra as contagens do turno ao começar; Ctrl+C encerra com\n"
                 "      os totais. Cada linha lida ou digitada na entrada é a etiqueta da\n"
                 "      ligação mais antiga sem etiqueta (ou da próxima); N=ETIQUETA corrige\n"
                 "      a da ligação nº N\n"
                 "  audit [ARQUIVO | --store ENDEREÇO] [--since DATA] [--until DATA]\n"
                 "        [--result NOME] [--outcome NOME] [--station ID]\n"
                 "        [--operator NOME] [--label ETIQUETA]\n"
                 "      mostra o registro da bancada (sem ARQUIVO, o que watch grava por\n"
                 "      padrão; com --store, o de todas as estações no servidor) em tabela,\n"
                 "      ou em CSV (--csv; --csv-br para planilha em português), com os\n"
                 "      totais; --since e --until em hora local: hoje, ontem, 2026-12-30 ou\n"
                 "      2026-12-30T14:00\n"
                 "  store-status [ARQUIVO] [--store ENDEREÇO [--store-driver psql|odbc]]\n"
                 "      quantos registros da bancada aguardam o servidor e desde quando, e\n"
                 "      como está o servidor (sem --store, o de store.conf)\n"
                 "  doctor [PORTA...] [--json]\n"
                 "      confere o que atrapalha um modem neste computador (grupo dialout,\n"
                 "      permissões das portas, ModemManager, brltty, travas velhas, a tela da\n"
                 "      janela) e mostra os comandos que consertam cada problema\n"
                 "\n"));
}

void TestCli::jsonLinesForEveryOutcome_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("exitCode");
    // The member every line must have; for a failure, the start of "error".
    QTest::addColumn<QString>("error");

    QTest::newRow("read") << QStringList{"read", "PORT", "--json"} << QByteArray() << 0
                          << QString();
    QTest::newRow("reset") << QStringList{"reset", "PORT", "--yes", "--json"} << QByteArray() << 0
                           << QString();
    QTest::newRow("usage error") << QStringList{"erase", "PORT", "--json"} << QByteArray() << 2
                                 << "comando desconhecido: erase";
    QTest::newRow("refused profile")
        << QStringList{"write", "PORT", "--json", "--profile", "PROFILE"}
        << QByteArray(R"({"idle": 3, "signal": 36})") << 3 << "idle = 3: ";
    QTest::newRow("read of a missing port")
        << QStringList{"read", "MISSING", "--json"} << QByteArray() << 4 << "porta ";
    // The input has half of a UTF-16 pair, and the line that reports it must not:
    // StrictJsonFault() looks for exactly that. No start is given for the message itself.
    QTest::newRow("half of a UTF-16 pair in the server")
        << QStringList{"write", "PORT", "--json", "--profile", "PROFILE"}
        << QByteArray(R"({"dns": true, "server": "caf\ud83d"})") << 3 << "";
    QTest::newRow("C1 control and DEL in a key")
        << QStringList{"write", "PORT", "--json", "--profile", "PROFILE"}
        << QByteArray(R"({"a\u0085\u007fb": 1})") << 3 << "";
    // The parser gives --json to --timeout as its value. The caller still asked for JSON, so the
    // complaint must come as a JSON line as well.
    QTest::newRow("--json taken for the value of --timeout")
        << QStringList{"read", "PORT", "--timeout", "--json"} << QByteArray() << 2 << "";
    QTest::newRow("--json with a value")
        << QStringList{"read", "PORT", "--json=1"} << QByteArray() << 2 << "";
}

// Whatever the outcome, a run with --json must print exactly one line that a strict parser takes,
// so a script needs no special case for failures.
void TestCli::jsonLinesForEveryOutcome()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, profile);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    ModemSimulator &sim = addSimulator();
    const QString profilePath = writeProfile(profile);
    for (QString &argument : arguments) {
        if (argument == u"PORT")
            argument = sim.portName();
        else if (argument == u"PROFILE")
            argument = profilePath;
        else if (argument == u"MISSING")
            argument = m_dir->filePath(QStringLiteral("ttyUSB9"));
    }
    const Run run = runCli(arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    // One compact object on one line.
    QVERIFY2(run.out.endsWith(QLatin1Char('\n')) && run.out.count(QLatin1Char('\n')) == 1,
             qPrintable(run.out));
    QJsonParseError parseError;
    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8(), &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QCOMPARE(StrictJsonFault(run.rawOut), QString());
    // A read prints the profile itself, which has no exit_code member, so it is recognised by the
    // factory's server and the checks for the other commands are skipped.
    if (exitCode == 0 && arguments.first() == u"read") {
        QCOMPARE(line.value("server").toString(), QStringLiteral("000.000.000.000"));
        return;
    }
    QCOMPARE(line.value("exit_code").toInt(-1), exitCode);
    if (!error.isEmpty())
        QVERIFY2(line.value("error").toString().startsWith(error), qPrintable(run.out));
}

// One modem is in the middle of its write and the other was never heard when the signal comes. The
// report must tell the two apart, so the technician knows which one to look at.
void TestCli::interruptionSaysWhereEachPortStopped()
{
    for (int i = 0; i < 2; ++i)
        addSimulator();
    // The second modem never presents itself.
    m_sims[1]->setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });
    const auto process =
        startCli({QStringLiteral("provision"), QStringLiteral("--profile"),
                  writeProfile(kCustomProfile), QStringLiteral("--timeout"), QStringLiteral("60"),
                  m_sims[0]->portName(), m_sims[1]->portName()});
    // The first modem now has its port setting, while the second is still being waited for. The
    // timeout of 60 seconds is longer than this wait, so it cannot end the second port before the
    // signal does.
    QTRY_VERIFY_WITH_TIMEOUT(m_sims[0]->receivedCommands().contains("AT+PORT=08080"), 30000);
    ::kill(pid_t(process->processId()), SIGINT);
    const Run run = finishRun(*process);
    QVERIFY2(run.exitCode == 8, qPrintable(QString::number(run.exitCode) + run.err));
    QVERIFY2(run.err.contains(m_sims[0]->portName() + QStringLiteral(": parou durante: enviando ")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(m_sims[1]->portName() +
                              QStringLiteral(": parou durante: aguardando o modem\n")),
             qPrintable(run.err));
}

// --- Output as part of the job ---

void TestCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The descriptor that is put on the full device: 1 for standard output, 2 for standard error.
    QTest::addColumn<int>("fullFd");
    // Whether the modem must end up with the profile. Losing the report does not undo or stop the
    // work.
    QTest::addColumn<bool>("writes");

    QTest::newRow("read --json") << QStringList{"read", "PORT", "--json"} << 1 << false;
    QTest::newRow("read as text") << QStringList{"read", "PORT"} << 1 << false;
    QTest::newRow("write --json") << QStringList{"write", "PORT", "--json", "--profile", "PROFILE"}
                                  << 1 << true;
    // A text write says everything on standard error.
    QTest::newRow("write as text, standard error full")
        << QStringList{"write", "PORT", "--profile", "PROFILE"} << 2 << true;
}

// An output stream on a full device: the work is done, and the run says on
// standard error, in one line, that its result was lost.
void TestCli::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, fullFd);
    QFETCH(bool, writes);

    ModemSimulator &sim = addSimulator();
    arguments.replaceInStrings(QStringLiteral("PORT"), sim.portName());
    arguments.replaceInStrings(QStringLiteral("PROFILE"), writeProfile(kCustomProfile));
    const Run run = runCli(arguments, [fullFd] {
        // Runs in the child before the program starts. Each write to /dev/full fails for lack of
        // space, which is error 28 in the message below.
        const int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, fullFd);
    });
    QVERIFY2(run.exitCode == 9, qPrintable(QString::number(run.exitCode) + run.err));
    // With standard error itself on the full device there is nowhere left to say it, and the exit
    // code alone tells.
    if (fullFd == STDOUT_FILENO) {
        const QStringList said = run.err.split(QLatin1Char('\n')).filter(QStringLiteral("saída"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QStringLiteral(
                     "corvella-cli: a saída padrão não pôde ser escrita (erro do sistema 28: ")),
                 qPrintable(said.first()));
    }
    QVERIFY(SameSettings(sim.settings(), writes ? Custom() : ModemSimulator::FactorySettings()));
    CheckNothingCut(sim);
}

// The reader of both streams goes away once the first setting is written
// (a pipe into head that has its lines): the write goes on, the modem is
// read back, and the exit code says the report was lost.
void TestCli::readerGoneMidWrite()
{
    ModemSimulator &sim = addSimulator();
    int pipeFds[2] = {-1, -1};
    // The program must not inherit the pipe's own descriptors. If it kept the read end, closing
    // that end here would not break the pipe. The copies made by dup2() in the child do not carry
    // the flag and stay open.
    QCOMPARE(::pipe2(pipeFds, O_CLOEXEC), 0);
    const int writeEnd = pipeFds[1];
    const auto process =
        startCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--json"),
                  QStringLiteral("--profile"), writeProfile(kCustomProfile)},
                 [writeEnd] {
                     ::dup2(writeEnd, STDOUT_FILENO);
                     ::dup2(writeEnd, STDERR_FILENO);
                 });
    ::close(pipeFds[1]);
    QTRY_VERIFY_WITH_TIMEOUT(sim.receivedCommands().contains(QByteArray("AT+DNS=1")), 30000);
    ::close(pipeFds[0]);
    // Both streams went to the pipe, so this run has no text to check: the exit code and the modem
    // tell what happened.
    const Run run = finishRun(*process);
    QCOMPARE(run.exitCode, 9);
    CheckNothingCut(sim);
    QVERIFY2(SameSettings(sim.settings(), Custom()), Describe(sim.settings()).constData());
    QCOMPARE(Conversation(sim), kQueries + kCustomWrites + kQueries);
}

// Started with standard input, output and error closed, the program's own
// descriptors cannot be taken for them: the write is done as with them.
// Whether the process runs the tool and has its own handler for the signal
// (its caught-signals mask in /proc). Before the tool's binary is executed,
// the child still has the test's own handlers.
static bool CatchesSignal(qint64 pid, int signalNumber)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    // Reads the path of the process's binary, which changes when the tool is executed in the
    // child.
    if (QFileInfo(proc + QStringLiteral("exe")).canonicalFilePath() !=
        QFileInfo(QStringLiteral(CORVELLA_CLI_BIN)).canonicalFilePath())
        return false;
    QFile status(proc + QStringLiteral("status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The mask is hexadecimal, and signal n has bit n - 1. For SIGINT, number 2, the mask is
    // shifted right by one place: a mask of 2 gives 1, and a mask of 1, which is SIGHUP alone,
    // gives 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return false;
}

// A request to end that comes while the tool is still starting (before its
// options are read, its port opened or its modem polled) ends it as one in
// the middle does: nothing written, and the one JSON line that says so.
void TestCli::interruptedAsSoonAsCaught_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("exitCode");

    // Several delays after the handler is in place, so that the signal lands at different points
    // of the start: options, profile, port or first poll.
    for (const int delayMs : {0, 1, 3, 10, 30})
        QTest::addRow("SIGINT %d ms after it is caught", delayMs) << SIGINT << delayMs << 130;
    QTest::newRow("SIGTERM as soon as it is caught") << SIGTERM << 0 << 143;
    // 129 is 128 plus the number of SIGHUP, 1.
    QTest::newRow("SIGHUP as soon as it is caught") << SIGHUP << 0 << 129;
}

void TestCli::interruptedAsSoonAsCaught()
{
    QFETCH(int, signalNumber);
    QFETCH(int, delayMs);
    QFETCH(int, exitCode);

    ModemSimulator &sim = addSimulator();
    const auto process =
        startCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--json"),
                  QStringLiteral("--profile"), writeProfile(kCustomProfile)});
    const qint64 pid = process->processId();
    // Polled without the event loop: the moment is a few milliseconds long.
    QDeadlineTimer deadline(10000);
    // Bounded by the deadline, so a program that never installs its handler fails the next check
    // instead of hanging the test. A signal sent before the handler is there would simply kill the
    // process.
    while (!CatchesSignal(pid, signalNumber) && !deadline.hasExpired())
        QThread::usleep(100);
    QVERIFY2(CatchesSignal(pid, signalNumber), "the tool never caught the signal");
    QThread::usleep(ulong(delayMs) * 1000);
    ::kill(pid_t(pid), signalNumber);
    const Run run = finishRun(*process);

    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    QVERIFY2(run.out.endsWith(QLatin1Char('\n')) && run.out.count(QLatin1Char('\n')) == 1,
             qPrintable(run.out));
    const QJsonObject line = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(line.value("result").toString(), QStringLiteral("interrupted"));
    QCOMPARE(line.value("exit_code").toInt(-1), exitCode);
    // Polls may have gone out by then, but no query and no write.
    QVERIFY(Conversation(sim).isEmpty());
    QVERIFY2(SameSettings(sim.settings(), ModemSimulator::FactorySettings()),
             Describe(sim.settings()).constData());
}

void TestCli::closedStandardStreams()
{
    ModemSimulator &sim = addSimulator();
    // With 0, 1 and 2 free, the system gives those numbers to the next files opened. A port that
    // got number 1 or 2 would receive the program's own text as if it were commands, and the check
    // for whole commands at the end would fail.
    const Run run = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--profile"),
                            writeProfile(kCustomProfile)},
                           [] {
                               ::close(STDIN_FILENO);
                               ::close(STDOUT_FILENO);
                               ::close(STDERR_FILENO);
                           });
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(SameSettings(sim.settings(), Custom()), Describe(sim.settings()).constData());
    CheckNothingCut(sim);
}

// Text from outside the modem reaches the terminal with its control
// characters written out, as modem text does (runCli checks that no escape
// character reached either stream).
void TestCli::outsideTextIsEscaped_data()
{
    // Says where the text comes from: a key in the profile, the name of the port, or the name of
    // the process that holds it.
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a profile key") << "key" << 3 << "\\x1b]0;t\\x07idle";
    QTest::newRow("a port name") << "port" << 0 << "a\\x1b[2Jb";
    QTest::newRow("the name of the port's holder")
        << "holder" << 4 << "em uso por h\\x1b[8mx (PID ";
}

void TestCli::outsideTextIsEscaped()
{
    QFETCH(QString, source);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);

    ModemSimulator &sim = addSimulator();
    QString port = sim.portName();
    pid_t holder = -1;
    if (source == u"port") {
        // The link's name has the escape sequence in it and leads to a working port, so the read
        // succeeds and the name appears in the progress lines.
        port = m_dir->filePath(QStringLiteral("a\x1b[2Jb"));
        QVERIFY(QFile::link(sim.portName(), port));
    } else if (source == u"holder") {
        // A process with an escape sequence for a name holds the port's lock.
        const QByteArray device = QFile::encodeName(sim.portName());
        // The child writes one byte here once it has the lock, and the parent waits for it, so the
        // program cannot start before the port is taken.
        int ready[2] = {-1, -1};
        QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
        holder = ::fork();
        QVERIFY(holder >= 0);
        // The child only makes system calls and leaves by _exit(), so nothing of the test
        // framework runs a second time in it. It has no other work than to exist with that name
        // and that lock until it is killed.
        if (holder == 0) {
            ::prctl(PR_SET_NAME, "h\x1b[8mx");
            const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ::flock(fd, LOCK_EX | LOCK_NB);
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        ::close(ready[0]);
    }
    QStringList arguments{QStringLiteral("read"), port};
    if (source == u"key")
        arguments = QStringList{QStringLiteral("write"), port, QStringLiteral("--profile"),
                                writeProfile(R"({"\u001b]0;t\u0007idle": 15})")};
    const Run run = runCli(arguments);
    // Done before the checks, which return on a failure. Killing the child releases the lock, and
    // waiting for it leaves no zombie.
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + run.err));
    QVERIFY2(run.err.contains(shown), qPrintable(run.err));
}

// A lock file whose process number now belongs to an unrelated live
// process, which does not have the port open, is stale: the port is read.
void TestCli::staleLockFileOfALiveProcess()
{
    ModemSimulator &sim = addSimulator();
    QProcess unrelated;
    unrelated.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    QVERIFY(unrelated.waitForStarted());
    // The same name as in portHeldByAnotherProgram(), but there the process in the file has the
    // port open, and here it does not. That difference alone decides between a port in use and a
    // stale lock.
    const QString lockFile =
        QStringLiteral("/run/lock/LCK..") + QFileInfo(sim.portName()).fileName();
    QFile file(lockFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        unrelated.kill();
        unrelated.waitForFinished();
        QSKIP("cannot write a lock file under /run/lock");
    }
    file.write(QStringLiteral("%1\n").arg(unrelated.processId(), 10).toLatin1());
    file.close();
    const Run run = runCli({QStringLiteral("read"), sim.portName()});
    // Removed whatever the run gave, since a file left here could be taken for a lock later.
    QFile::remove(lockFile);
    unrelated.kill();
    unrelated.waitForFinished();
    QVERIFY2(run.exitCode == 0, qPrintable(QString::number(run.exitCode) + run.err));
    QVERIFY(!run.err.contains(QStringLiteral("em uso")));
}

// In an ISO-8859-1 locale the arguments, the profile's file name and the
// output are in Latin-1: a profile named in Latin-1 is found, "é" is a
// Latin-1 character for the server, and the accents reach the terminal as
// that terminal's bytes.
void TestCli::latin1Locale()
{
    ModemSimulator &sim = addSimulator();
    const TestLocale latin1 =
        TestLocale::Make(m_dir->filePath(QStringLiteral("locales")), QStringLiteral("pt_BR"),
                         QStringLiteral("ISO-8859-1"));
    QVERIFY2(latin1.failure.isEmpty(), qPrintable(latin1.failure));

    // The profile's name in Latin-1 bytes: "perfil-\xe9.json".
    const QByteArray name = QFile::encodeName(m_dir->path()) + "/perfil-\xe9.json";
    // Opened by its bytes, because QFile names files by a QString, and in a UTF-8 locale none of
    // those gives the single byte 0xE9.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    // Qt could not name the file to remove it with the folder.
    const auto removeProfile = qScopeGuard([name] { ::unlink(name.constData()); });
    const QByteArray profile = R"({"dns": true, "port": 8080})";
    QCOMPARE(::write(fd, profile.constData(), size_t(profile.size())), ssize_t(profile.size()));
    ::close(fd);

    // The shell's printf makes the Latin-1 bytes of the arguments.
    const auto run = [&](const QString &last) {
        QProcess process;
        process.setProcessEnvironment(latin1.environment());
        // The texts are passed as $0 to $4 and not pasted into the script, so they need no quoting
        // of their own. exec replaces the shell, and the exit code and the streams are then those
        // of the program.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" write \"$1\" --profile \"$(printf \"$2\")\" "
                                      "--set \"$(printf \"$3\")\" --set \"$4\""),
                       QStringLiteral(CORVELLA_CLI_BIN), sim.portName(),
                       m_dir->path() + QStringLiteral("/perfil-\\351.json"),
                       QStringLiteral("server=caf\\351"), last});
        [&] { QVERIFY(process.waitForFinished(kRunLimitMs)); }();
        return std::make_pair(process.exitCode(), process.readAllStandardError());
    };

    // An idle of 3 is out of range, so this run prints a message with accents: the ã must come as
    // the single byte E3 and not as the two bytes C3 A3 of UTF-8.
    const auto [refusedCode, refusedErr] = run(QStringLiteral("idle=3"));
    QVERIFY2(refusedCode == 3, refusedErr.constData());
    QVERIFY2(refusedErr.contains("conex\xe3o") && !refusedErr.contains("conex\xc3\xa3o"),
             refusedErr.constData());
    QVERIFY(sim.receivedCommands().isEmpty());

    const auto [code, err] = run(QStringLiteral("idle=30"));
    QVERIFY2(code == 0, err.constData());
    // The é given as one Latin-1 byte reaches the modem as that same byte, neither doubled into
    // UTF-8 nor replaced.
    QCOMPARE(sim.settings().serv, QByteArray("caf\xe9"));
    QCOMPARE(sim.settings().port, QByteArray("08080"));
}

void TestCli::durationsInTheLocalesForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("duration");
    // The decimal sign follows the locale, a comma in Portuguese and a point in C. The digits are
    // left open, as the time taken differs from run to run.
    QTest::newRow("Portuguese") << "pt_BR"
                                << "\\d+,\\d s";
    QTest::newRow("the C locale") << "C"
                                  << "\\d+\\.\\d s";
}

void TestCli::durationsInTheLocalesForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, duration);
    ModemSimulator &sim = addSimulator();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LANGUAGE"));
    // LC_ALL outranks the other locale variables, so the row decides and not the computer's
    // setting. For a locale other than C the environment is then built on top of this one.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (locale != u"C") {
        const TestLocale made = TestLocale::Make(m_dir->filePath(QStringLiteral("locales")), locale,
                                                 QStringLiteral("UTF-8"));
        QVERIFY2(made.failure.isEmpty(), qPrintable(made.failure));
        env = made.environment(env);
    }
    QProcess process;
    process.setProcessEnvironment(env);
    // Started here and not by startCli(), which can add variables for the program but has no way
    // to take LANGUAGE out.
    process.start(QStringLiteral(CORVELLA_CLI_BIN), {QStringLiteral("read"), sim.portName()});
    QVERIFY2(process.waitForFinished(kRunLimitMs), "the read to end");
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(err.contains(QRegularExpression(QRegularExpression::escape(sim.portName()) +
                                             QStringLiteral("  lido \\(") + duration +
                                             QStringLiteral("\\)\n"))),
             qPrintable(err));
}

// After a write, the settings it changed, old -> new, in the profile's form.
void TestCli::writeSaysWhatChanged()
{
    ModemSimulator &sim = addSimulator();
    const QString said = sim.portName() + QStringLiteral(": ");
    const Run changed =
        runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--set"),
                QStringLiteral("idle=20"), QStringLiteral("--set"), QStringLiteral("dns=on")});
    QVERIFY2(changed.exitCode == 0, qPrintable(changed.err));
    // Listed in the order of the settings, though idle was given first, and in the profile's form:
    // false and true, not 0 and 1. The old values are the factory's.
    QVERIFY2(changed.err.contains(QStringLiteral("corvella-cli: ") + said +
                                  QStringLiteral("mudou dns false -> true, idle 15 -> 20\n")),
             qPrintable(changed.err));

    // The modem has held 20 since the first write, so this one finds nothing to send and has to
    // say so instead of staying silent.
    const Run again = runCli({QStringLiteral("write"), sim.portName(), QStringLiteral("--set"),
                              QStringLiteral("idle=20")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QVERIFY2(again.err.contains(QStringLiteral("corvella-cli: ") + said +
                                QStringLiteral("nada mudou: o modem já tinha esses valores\n")),
             qPrintable(again.err));
}

// Without a terminal the progress says only that a port failed; the
// failure itself is printed once, whole, below.
void TestCli::failurePrintedOnce()
{
    const QString missing = m_dir->filePath(QStringLiteral("ttyUSB9"));
    const Run run = runCli({QStringLiteral("read"), missing});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err.count(QStringLiteral("não encontrada")), 1);
    QVERIFY2(run.err.contains(missing + QStringLiteral("  falhou\n")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
