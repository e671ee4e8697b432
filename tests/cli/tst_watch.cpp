// corvella-cli watch as a technician runs it at a bench: the real program
// against simulated modems that come and go on link paths, its trail read
// back afterwards.

#include "linkedmodems.h"
#include "modemsimulator.h"
#include "simsettings.h"
#include "unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QUuid>
#include <QTemporaryDir>
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace
{

using Reply = ModemSimulator::Reply;

// A write of seven settings with the modem's pauses takes about 15 s; on a
// busy machine several times that.
constexpr int kModemLimitMs = 90000;
constexpr int kEndLimitMs = 60000;
// A bench ended by Ctrl+C with no attachment failed: the signal's code.
constexpr int kEndedByCtrlC = 128 + SIGINT;

const char kProfile[] = R"({"dns": true, "server": "modem.example.org", "port": 8080,
                            "operator": 3, "confirmation": true, "idle": 30, "signal": 20})";

bool IsWriteCommand(const QByteArray &command)
{
    return command.startsWith("AT+") && command.contains('=');
}

// The profile's values as the modem holds them once written, by key.
const QMap<QString, QByteArray> kWritten{{"dns", "1"},          {"server", "modem.example.org"},
                                         {"port", "08080"},     {"operator", "3"},
                                         {"confirmation", "H"}, {"idle", "30"},
                                         {"signal", "20"}};

using simsettings::Held;

// A value the modem holds as a profile gives it.
QJsonValue InProfileForm(const QString &key, const QByteArray &held)
{
    if (key == u"dns" || key == u"confirmation")
        return held == "1" || held == "H";
    if (key == u"server")
        return QString::fromLatin1(held);
    return held.toInt();
}

} // namespace

class TestWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modemProvisionedOncePerAttachment();
    void benchNamedInEveryRecord();
    void writesOnlyWhatDiffers_data();
    void writesOnlyWhatDiffers();
    void modemGoneWithoutThePortVanishing();
    void modemSwappedAsItsWriteEnds();
    void modemUnpluggedWhileFirstRead();
    void twoPortsAtOnce();
    void portThatIsNoModem();
    void stoppedMidWrite_data();
    void stoppedMidWrite();
    void stoppedBeforeItsWrite();
    void writeCutShort_data();
    void writeCutShort();
    void killedMidWriteAndRestarted();
    void labelledAttachmentKilledAndRestarted();
    void killedAndRestarted_data();
    void killedAndRestarted();
    void secondBenchOnTheSameTrail();
    void newShiftStartsTheCountsAgain();
    void simulatorProgramComesAndGoes();
    void usageErrors_data();
    void usageErrors();
    void interruptedTwiceMidWrite_data();
    void interruptedTwiceMidWrite();
    void trailRefusedAtStart_data();
    void trailRefusedAtStart();
    void trailFullMidRun();
    void durationsFromAMonotonicClock();
    void trailRenamedMidRun();
    void portHeldBySecondWatch();
    void terminalsAreNoPorts();
    void entriesThatAreNoPortsGetNoThread();
    void threadThatCannotBeHad();
    void swapsUnderAPortAtEveryStep_data();
    void swapsUnderAPortAtEveryStep();
    void labelGivenBeforeDuringAfter_data();
    void labelGivenBeforeDuringAfter();
    void twoModemsTwoLabelsOldestFirst();
    void labelRequired();
    void thirdAttemptShown();

private:
    ModemSimulator &addSimulator(const QString &name);
    // Starts the watcher on the pattern for this test's modems.
    void startWatch(const QStringList &extra = {});
    // Waits until standard output has held text count times.
    bool waitForOutput(const QString &text, int count, int limitMs);
    // The same for standard error, which the watcher may write a moment
    // after the standard output line that waitForOutput stopped at.
    bool waitForErrors(const QString &text, int count, int limitMs);
    bool waitFor(QString TestWatch::*stream, const QString &text, int count, int limitMs);
    // Asks the watcher to end with SIGINT and returns its exit code.
    int interrupt();
    // Types lines on the watcher's standard input, as a scanner does.
    bool type(const QByteArray &lines);
    // Every line of the trail, each checked whole and of this version's
    // form: an object with schema 3, an id of its own and its kind.
    QList<QJsonObject> trailLines();
    // The trail's finished lines (and those of the older forms): one per
    // attachment.
    QList<QJsonObject> auditRecords();
    QString trailPath() const;

    std::vector<std::unique_ptr<ModemSimulator>> m_sims;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_out;
    QString m_err;
};

void TestWatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile profile(m_dir->filePath(QStringLiteral("frota.json")));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    QVERIFY(profile.write(kProfile) > 0);
    m_out.clear();
    m_err.clear();
}

void TestWatch::cleanup()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kEndLimitMs);
    }
    m_process.reset();
    m_sims.clear();
    m_dir.reset();
}

ModemSimulator &TestWatch::addSimulator(const QString &name)
{
    return StartLinkedModem(m_sims, m_dir->filePath(name));
}

void TestWatch::startWatch(const QStringList &extra)
{
    m_process = std::make_unique<QProcess>();
    m_process->start(QStringLiteral(CORVELLA_CLI_BIN),
                     QStringList{QStringLiteral("watch"), QStringLiteral("--profile"),
                                 m_dir->filePath(QStringLiteral("frota.json")),
                                 QStringLiteral("--audit"),
                                 m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl"))} +
                         extra + QStringList{m_dir->filePath(QStringLiteral("modem-*"))});
    QVERIFY2(m_process->waitForStarted(kEndLimitMs), "the watcher did not start");
}

bool TestWatch::waitForOutput(const QString &text, int count, int limitMs)
{
    return waitFor(&TestWatch::m_out, text, count, limitMs);
}

bool TestWatch::waitForErrors(const QString &text, int count, int limitMs)
{
    return waitFor(&TestWatch::m_err, text, count, limitMs);
}

bool TestWatch::waitFor(QString TestWatch::*stream, const QString &text, int count, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    while ((this->*stream).count(text) < count) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(200);
        m_out += QString::fromUtf8(m_process->readAllStandardOutput());
        m_err += QString::fromUtf8(m_process->readAllStandardError());
    }
    if ((this->*stream).count(text) >= count)
        return true;
    qWarning("waited for \"%s\" %d times; output:\n%s\nerrors:\n%s", qPrintable(text), count,
             qPrintable(m_out), qPrintable(m_err));
    return false;
}

int TestWatch::interrupt()
{
    ::kill(pid_t(m_process->processId()), SIGINT);
    if (!m_process->waitForFinished(kEndLimitMs)) {
        qWarning("the watcher did not end within %d ms of SIGINT", kEndLimitMs);
        return -1;
    }
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    m_err += QString::fromUtf8(m_process->readAllStandardError());
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

bool TestWatch::type(const QByteArray &lines)
{
    if (m_process->write(lines) != lines.size() || !m_process->waitForBytesWritten(kEndLimitMs)) {
        qWarning("could not type \"%s\" on the watcher's standard input", lines.constData());
        return false;
    }
    return true;
}

QString TestWatch::trailPath() const
{
    return m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl"));
}

QList<QJsonObject> TestWatch::trailLines()
{
    QFile file(trailPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Every line whole: each ends with its new line and is one object.
    [&] { QVERIFY2(bytes.isEmpty() || bytes.endsWith('\n'), bytes.constData()); }();
    QList<QJsonObject> lines;
    QSet<QString> ids;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        [&] { QVERIFY2(document.isObject(), line.constData()); }();
        const QJsonObject object = document.object();
        // Lines an older bench wrote, put there by a test, have no form of
        // their own.
        if (object.contains(QStringLiteral("record"))) {
            [&] {
                QCOMPARE(object.value(QStringLiteral("schema")), QJsonValue(3));
                const QString id = object.value(QStringLiteral("id")).toString();
                QVERIFY2(!QUuid::fromString(id).isNull() && !ids.contains(id), line.constData());
                ids.insert(id);
                const QString kind = object.value(QStringLiteral("record")).toString();
                QVERIFY2(kind == u"started" || kind == u"finished" || kind == u"shift" ||
                             kind == u"label",
                         line.constData());
                QVERIFY2(kind == u"shift" || !QUuid::fromString(object.value(
                                                                      QStringLiteral("attachment"))
                                                                      .toString())
                                                  .isNull(),
                         line.constData());
            }();
        }
        lines << object;
    }
    return lines;
}

// The trail's lines of one kind, in its order.
static QList<QJsonObject> OfKind(const QList<QJsonObject> &lines, const QString &kind)
{
    QList<QJsonObject> chosen;
    for (const QJsonObject &line : lines)
        if (line.value(QStringLiteral("record")).toString() == kind)
            chosen << line;
    return chosen;
}

QList<QJsonObject> TestWatch::auditRecords()
{
    QList<QJsonObject> records;
    for (const QJsonObject &line : trailLines())
        if (const QJsonValue kind = line.value(QStringLiteral("record"));
            kind.isUndefined() || kind.toString() == u"finished")
            records << line;
    return records;
}

// One modem plugged in, taken out and plugged in again: written the first
// time, left alone the second (it holds the profile), and written again
// once it comes back with other settings.
void TestWatch::modemProvisionedOncePerAttachment()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));

    sim.stop();
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));
    sim.clearReceivedCommands();
    QVERIFY(sim.start());
    QVERIFY(waitForOutput(QStringLiteral("já estava com o perfil"), 1, kModemLimitMs));
    for (const QByteArray &command : sim.receivedCommands())
        QVERIFY2(!IsWriteCommand(command), command.constData());

    sim.stop();
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 2, kModemLimitMs));
    sim.setSettings(ModemSimulator::FactorySettings());
    QVERIFY(sim.start());
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 2, kModemLimitMs));

    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_out.contains(QStringLiteral("total: 3 ligações: 2 gravados, 1 já com o perfil, "
                                           "0 falharam")),
             qPrintable(m_out));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 3);
    const QStringList results{QStringLiteral("ok"), QStringLiteral("already_held"),
                              QStringLiteral("ok")};
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject &record = records[i];
        QCOMPARE(record.value(QStringLiteral("result")).toString(), results[i]);
        QCOMPARE(record.value(QStringLiteral("port")).toString(), sim.portName());
        QCOMPARE(record.value(QStringLiteral("profile")).toString(), QStringLiteral("frota.json"));
        QCOMPARE(record.value(QStringLiteral("profile_sha256")).toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(kProfile, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(record.value(QStringLiteral("after"))
                     .toObject()
                     .value(QStringLiteral("server"))
                     .toString(),
                 QStringLiteral("modem.example.org"));
    }
    QCOMPARE(records[0].value(QStringLiteral("before")).toObject().value(QStringLiteral("server")),
             QJsonValue(QStringLiteral("000.000.000.000")));
    QCOMPARE(records[1].value(QStringLiteral("before")), records[1].value(QStringLiteral("after")));

    // On a pipe, the slot's state once each time it changes class, never at
    // every step: the modem that held the profile was only read.
    QStringList states;
    for (const QString &line : m_err.split(QLatin1Char('\n')))
        if (line.startsWith(sim.portName() + QStringLiteral(": ")))
            states << line.mid(sim.portName().size() + 2);
    const QStringList written{QStringLiteral("aguardando"), QStringLiteral("lendo"),
                              QStringLiteral("gravando"), QStringLiteral("conferindo")};
    QCOMPARE(states, written + written.mid(0, 2) + written);
}

// Each record says which station, which operator and which version wrote
// it, and in which form; a pseudo-terminal has no slot and is no adapter.
// An operator's name with a quote and control characters is kept whole in
// the trail, shown escaped on the terminal, and audit finds its records by
// it.
void TestWatch::benchNamedInEveryRecord()
{
    const QString operatorName = QStringLiteral("Ana \"Zé\"\x1b]0;x\a");
    addSimulator(QStringLiteral("modem-a"));
    startWatch({QStringLiteral("--station"), QStringLiteral("bancada-7"),
                QStringLiteral("--operator"), operatorName});
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_err.contains(QStringLiteral("estação bancada-7, operador Ana \"Zé\"\\x1b]0;x")),
             qPrintable(m_err));
    QVERIFY2(!m_err.contains(QChar(0x1b)) && !m_err.contains(QChar(0x07)), qPrintable(m_err));

    QProcess version;
    version.start(QStringLiteral(CORVELLA_CLI_BIN), {QStringLiteral("--version")});
    QVERIFY2(version.waitForFinished(kEndLimitMs), "corvella-cli --version did not end");
    const QString versionLine = QString::fromUtf8(version.readAllStandardOutput()).trimmed();
    QVERIFY2(versionLine.startsWith(QStringLiteral("corvella-cli ")), qPrintable(versionLine));

    const QList<QJsonObject> lines = trailLines();
    QCOMPARE(lines.size(), 2);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject &record = records.first();
    QCOMPARE(record.value(QStringLiteral("schema")), QJsonValue(3));
    QCOMPARE(record.value(QStringLiteral("outcome")), QJsonValue(QStringLiteral("pass")));
    for (const char *none : {"label", "attempt"})
        QVERIFY2(record.contains(QLatin1String(none)) && record.value(QLatin1String(none)).isNull(),
                 none);
    // The attachment's start came first, naming the same bench and the
    // same modem.
    const QJsonObject &started = lines.first();
    QCOMPARE(started.value(QStringLiteral("record")), QJsonValue(QStringLiteral("started")));
    for (const char *member : {"attachment", "started", "port", "host", "station", "operator",
                               "version", "slot", "adapter", "profile", "profile_sha256"})
        QVERIFY2(started.contains(QLatin1String(member)) &&
                     started.value(QLatin1String(member)) == record.value(QLatin1String(member)),
                 member);
    QVERIFY(started.contains(QStringLiteral("label")) &&
            started.value(QStringLiteral("label")).isNull());
    QCOMPARE(record.value(QStringLiteral("version")).toString(),
             versionLine.mid(int(qstrlen("corvella-cli "))));
    QCOMPARE(record.value(QStringLiteral("station")), QJsonValue(QStringLiteral("bancada-7")));
    QCOMPARE(record.value(QStringLiteral("operator")), QJsonValue(operatorName));
    QVERIFY(record.contains(QStringLiteral("slot")) &&
            record.value(QStringLiteral("slot")).isNull());
    QVERIFY(record.contains(QStringLiteral("adapter")) &&
            record.value(QStringLiteral("adapter")).isNull());
    // The members the first form had are there as they were.
    QCOMPARE(record.value(QStringLiteral("host")).toString(), QSysInfo::machineHostName());
    QCOMPARE(record.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));

    // audit finds the record by its operator and by its station, matched
    // whole, and shows the name only through the CSV, whole.
    const QString trail = m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl"));
    const auto audit = [&trail](const QStringList &options) {
        QProcess process;
        process.start(QStringLiteral(CORVELLA_CLI_BIN),
                      QStringList{QStringLiteral("audit"), trail, QStringLiteral("--csv")} +
                          options);
        [&] { QVERIFY2(process.waitForFinished(kEndLimitMs), "audit did not end"); }();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString quoted = QStringLiteral("\"Ana \"\"Zé\"\"\x1b]0;x\a\"");
    const QString found = audit({QStringLiteral("--operator"), operatorName});
    QCOMPARE(found.count(QStringLiteral("\r\n")), 2);
    QVERIFY2(found.contains(QStringLiteral("\"bancada-7\",") + quoted), qPrintable(found));
    QCOMPARE(audit({QStringLiteral("--station"), QStringLiteral("bancada-7")}), found);
    QCOMPARE(audit({QStringLiteral("--operator"), QStringLiteral("Ana \"Zé\"")})
                 .count(QStringLiteral("\r\n")),
             1);
    QCOMPARE(audit({QStringLiteral("--station"), QStringLiteral("bancada-7 ")})
                 .count(QStringLiteral("\r\n")),
             1);
}

// A modem gets a command only for each setting it lacks: its wire holds
// exactly those, the read-back every setting, and the trail says which
// were written and which the modem already had.
void TestWatch::writesOnlyWhatDiffers_data()
{
    QTest::addColumn<QStringList>("lacking");
    QTest::newRow("lacks the server") << QStringList{QStringLiteral("server")};
    QTest::newRow("lacks all seven") << simsettings::Keys();
    QTest::newRow("holds all") << QStringList();
}

void TestWatch::writesOnlyWhatDiffers()
{
    QFETCH(QStringList, lacking);
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    // The profile's values, but the factory's where the modem lacks one.
    ModemSettings start = ModemSimulator::FactorySettings();
    for (const QString &key : simsettings::Keys())
        if (!lacking.contains(key))
            start.*simsettings::FieldFor(key) = kWritten.value(key);
    sim.setSettings(start);
    startWatch();
    QVERIFY(waitForOutput(lacking.isEmpty() ? QStringLiteral("já estava com o perfil")
                                            : QStringLiteral("gravado e conferido"),
                          1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);

    QList<QByteArray> writes;
    for (const QByteArray &command : sim.receivedCommands())
        if (IsWriteCommand(command))
            writes << command;
    QCOMPARE(writes.size(), lacking.size());
    for (const QString &key : lacking)
        QVERIFY2(
            std::any_of(writes.cbegin(), writes.cend(),
                        [&](const QByteArray &w) { return w.endsWith("=" + kWritten.value(key)); }),
            qPrintable(key));
    // Every setting read first and, after a write, read back.
    QCOMPARE(sim.receivedCommands().count("AT+SINAL?"), lacking.isEmpty() ? 1 : 2);
    for (const QString &key : simsettings::Keys())
        QCOMPARE(Held(sim.settings(), key), kWritten.value(key));

    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject &record = records[0];
    QCOMPARE(record.value(QStringLiteral("result")).toString(),
             lacking.isEmpty() ? QStringLiteral("already_held") : QStringLiteral("ok"));
    QCOMPARE(record.value(QStringLiteral("exit_code")).toInt(-1), 0);
    for (const QString &key : simsettings::Keys()) {
        QCOMPARE(record.value(QStringLiteral("before")).toObject().value(key),
                 InProfileForm(key, Held(start, key)));
        QCOMPARE(record.value(QStringLiteral("after")).toObject().value(key),
                 InProfileForm(key, kWritten.value(key)));
    }
    const QJsonArray settings = record.value(QStringLiteral("settings")).toArray();
    // A modem that holds the profile is left alone: no write, no report.
    QCOMPARE(settings.size(), lacking.isEmpty() ? 0 : 7);
    for (const QJsonValue &entry : settings) {
        const QJsonObject line = entry.toObject();
        const QString key = line.value(QStringLiteral("key")).toString();
        QCOMPARE(line.value(QStringLiteral("holds")).toString(), QStringLiteral("profile"));
        QCOMPARE(line.value(QStringLiteral("sent")).toString(),
                 lacking.contains(key) ? QStringLiteral("acknowledged")
                                       : QStringLiteral("already_held"));
    }
}

// The modem stops answering polls, its port still there (a cable pulled at
// the modem's end): the attachment ended, and the next one is a new
// attachment, read again (and left alone, since it holds the profile).
void TestWatch::modemGoneWithoutThePortVanishing()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    sim.setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));
    sim.setResponder([](const QByteArray &) { return std::optional<Reply>(); });
    QVERIFY(waitForOutput(QStringLiteral("já estava com o perfil"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].value(QStringLiteral("result")).toString(), QStringLiteral("already_held"));
}

// The modem taken out as its last value is read back, and another put in
// at once under the same name: the watcher, which holds the
// port from the modem's recognition until it is gone, sees the line hang up,
// and the next modem is an attachment of its own, written in its turn.
void TestWatch::modemSwappedAsItsWriteEnds()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    sim.setResponder(HangsUpAfter(sim, "AT+SINAL?"));
    startWatch();
    QTRY_VERIFY2_WITH_TIMEOUT(
        !sim.isRunning(), "waited for the modem to hang up after its last value", kModemLimitMs);
    sim.setSettings(ModemSimulator::FactorySettings());
    QVERIFY(sim.start());
    // The first modem's line says its port went during the read-back.
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 8);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value(QStringLiteral("result")).toString(),
             QStringLiteral("port_unavailable"));
    QCOMPARE(records[1].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    QCOMPARE(records[1].value(QStringLiteral("before")).toObject().value(QStringLiteral("port")),
             QJsonValue(0));
}

// A modem unplugged while it is first read: it was recognised, so it is an
// attachment in the trail, nothing written, and not a port that is no modem.
void TestWatch::modemUnpluggedWhileFirstRead()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    sim.setResponder(HangsUpAfter(sim, "AT+SERV?"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral(": falhou (4)"), 1, kModemLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 8);
    QVERIFY2(!m_out.contains(QStringLiteral("nenhum modem respondeu")), qPrintable(m_out));
    for (const QByteArray &command : sim.receivedCommands())
        QVERIFY2(!IsWriteCommand(command), command.constData());
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value(QStringLiteral("result")).toString(),
             QStringLiteral("port_unavailable"));
    QVERIFY(records[0].value(QStringLiteral("before")).isNull());
    QVERIFY(records[0].value(QStringLiteral("settings")).toArray().isEmpty());
}

void TestWatch::twoPortsAtOnce()
{
    addSimulator(QStringLiteral("modem-a"));
    addSimulator(QStringLiteral("modem-b"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 2, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 2);
    QStringList ports;
    for (const QJsonObject &record : records)
        ports << record.value(QStringLiteral("port")).toString();
    ports.sort();
    QCOMPARE(ports, (QStringList{m_sims[0]->portName(), m_sims[1]->portName()}));
}

// A port that answers nothing is tried once, said to be no modem, and left
// alone: no attachment in the trail, and the bench ends in success.
void TestWatch::portThatIsNoModem()
{
    ModemSimulator &silent = addSimulator(QStringLiteral("modem-mudo"));
    silent.setResponder([](const QByteArray &) { return std::optional<Reply>(Reply{}); });
    startWatch({QStringLiteral("--timeout"), QStringLiteral("2")});
    QVERIFY(waitForOutput(QStringLiteral("nenhum modem respondeu"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QCOMPARE(m_out.count(QStringLiteral("nenhum modem respondeu")), 1);
    QVERIFY2(m_out.contains(QStringLiteral("total: 0 ligações")), qPrintable(m_out));
    QVERIFY(auditRecords().isEmpty());
}

// The shift ended (Ctrl+C, or SIGTERM from a supervisor) in the middle of a
// write: the bench says at once that it takes no new modem and that the
// write goes to its end; the write does, every setting on the wire and
// acknowledged, the modem reads back holding the profile and its line in the
// trail says so; a modem plugged in after the stop gets not one command;
// and the bench ends with 0, since every modem it took was finished.
void TestWatch::stoppedMidWrite_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void TestWatch::stoppedMidWrite()
{
    QFETCH(int, signalNumber);
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QDeadlineTimer deadline(kModemLimitMs);
    while (!sim.receivedCommands().contains("AT+PORT=08080") && !deadline.hasExpired())
        sim.waitForCommand("AT+PORT=08080", 200);
    QVERIFY2(sim.receivedCommands().contains("AT+PORT=08080"),
             "waited for the modem to be sent its port");
    ::kill(pid_t(m_process->processId()), signalNumber);
    QVERIFY(waitForOutput(QStringLiteral("parando: nenhum modem novo; 1 gravação em andamento vai "
                                         "até o fim (Ctrl+C de novo para parar já)\n"),
                          1, kEndLimitMs));
    // Plugged in while the write goes on, four settings and the read-back
    // away from its end.
    ModemSimulator &late = addSimulator(QStringLiteral("modem-b"));
    QVERIFY2(m_process->state() == QProcess::Running,
             "the watcher ended before the second modem was plugged in");
    QVERIFY2(m_process->waitForFinished(kModemLimitMs),
             "waited for the watcher to end once the write under way had ended");
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    m_err += QString::fromUtf8(m_process->readAllStandardError());
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_process->exitCode() == 0, qPrintable(m_out + m_err));
    QVERIFY2(m_out.contains(QStringLiteral("modem-a: gravado e conferido (")), qPrintable(m_out));
    QVERIFY2(m_out.contains(
                 QStringLiteral("total: 1 ligação: 1 gravado, 0 já com o perfil, 0 falharam")),
             qPrintable(m_out));

    // Every setting's command went out whole and the modem holds the profile.
    int writes = 0;
    for (const QByteArray &command : sim.receivedCommands())
        writes += IsWriteCommand(command) ? 1 : 0;
    QCOMPARE(writes, 7);
    QVERIFY(sim.pendingInput().isEmpty());
    const ModemSimulator::Settings held = sim.settings();
    for (auto it = kWritten.cbegin(); it != kWritten.cend(); ++it)
        QCOMPARE(Held(held, it.key()), it.value());
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    QCOMPARE(records[0].value(QStringLiteral("exit_code")).toInt(-1), 0);
    const QJsonArray settings = records[0].value(QStringLiteral("settings")).toArray();
    QCOMPARE(settings.size(), 7);
    for (const QJsonValue &value : settings) {
        const QJsonObject line = value.toObject();
        const QString key = line.value(QStringLiteral("key")).toString();
        QCOMPARE(line.value(QStringLiteral("sent")).toString(), QStringLiteral("acknowledged"));
        QCOMPARE(line.value(QStringLiteral("holds")).toString(), QStringLiteral("profile"));
        QCOMPARE(line.value(QStringLiteral("modem")).toString().toLatin1(), kWritten.value(key));
    }
    QVERIFY2(late.receivedCommands().isEmpty(), late.receivedCommands().join(' ').constData());
}

// Ctrl+C while a modem's current values are being read, before its write:
// the read stops before its next query, nothing more goes out to that modem,
// its line says it was interrupted with nothing written, and the bench ends
// with the signal's code, which says just that.
void TestWatch::stoppedBeforeItsWrite()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    // Ctrl+C as the modem is asked its server, the second of the read's
    // seven queries; the reply comes a little late, within its window.
    const QByteArray server = sim.builtinReply("AT+SERV?");
    const pid_t watcher = pid_t(m_process->processId());
    sim.setResponder([server, watcher, done = std::make_shared<std::atomic<bool>>(false)](
                         const QByteArray &command) -> std::optional<Reply> {
        if (command != "AT+SERV?" || done->exchange(true))
            return std::nullopt;
        ::kill(watcher, SIGINT);
        return Reply{{150, server}};
    });
    QVERIFY2(sim.waitForCommand("AT+SERV?", kModemLimitMs),
             "waited for the modem to be asked its server");
    QVERIFY2(m_process->waitForFinished(kEndLimitMs), "waited for the watcher to end on Ctrl+C");
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    m_err += QString::fromUtf8(m_process->readAllStandardError());
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_process->exitCode() == kEndedByCtrlC, qPrintable(m_out + m_err));
    QVERIFY2(m_out.contains(QStringLiteral("parando: nenhum modem novo; nenhuma gravação em "
                                           "andamento\n")),
             qPrintable(m_out));
    const QList<QByteArray> wire = sim.receivedCommands();
    QVERIFY2(wire.endsWith("AT+SERV?"), wire.join(' ').constData());
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value(QStringLiteral("result")).toString(), QStringLiteral("interrupted"));
    QCOMPARE(records[0].value(QStringLiteral("exit_code")).toInt(-1), kEndedByCtrlC);
    QCOMPARE(records[0].value(QStringLiteral("settings")).toArray().size(), 0);
    // The modem holds what it held.
    for (const QString &key : kWritten.keys())
        QCOMPARE(Held(sim.settings(), key), Held(ModemSimulator::FactorySettings(), key));
}

// A write that stops half-way, a setting refused or the modem unplugged
// once it acknowledged one: the trail's line has the verdict provision
// gives and, per setting, what became of its command and what the modem
// holds, as far as that is known.
void TestWatch::writeCutShort_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("acknowledged");
    // What became of the command after those.
    QTest::addColumn<QString>("stoppedAt");

    const QStringList firstThree{"dns", "server", "port"};
    QTest::newRow("operator refused")
        << QByteArray("AT+OPER=") << false << "partial_write" << 8 << firstThree << "refused";
    QTest::newRow("the first setting refused")
        << QByteArray("AT+DNS=") << false << "refused" << 6 << QStringList() << "refused";
    // Not a byte of the operator's command reached the line once it dropped.
    QTest::newRow("unplugged after the port")
        << QByteArray("AT+PORT=") << true << "port_unavailable" << 4 << firstThree << "not_sent";
}

void TestWatch::writeCutShort()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, unplugged);
    QFETCH(QString, result);
    QFETCH(int, exitCode);
    QFETCH(QStringList, acknowledged);
    QFETCH(QString, stoppedAt);

    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    if (unplugged)
        // The reply goes out whole, then the line drops: the value is
        // stored and acknowledged, and nothing after it reaches the modem.
        sim.setResponder(HangsUpAfter(sim, command));
    else
        sim.setResponder(ModemSimulator::ReplyAlways(command, Reply{{0, "ERROR\r\n"}}));
    startWatch();
    QVERIFY(
        waitForOutput(QStringLiteral(": falhou (") + QString::number(exitCode), 1, kModemLimitMs));

    QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject &record = records[0];
    QCOMPARE(record.value(QStringLiteral("result")).toString(), result);
    QCOMPARE(record.value(QStringLiteral("exit_code")).toInt(-1), exitCode);
    const ModemSimulator::Settings held = sim.settings();
    const QJsonValue after = record.value(QStringLiteral("after"));
    // Once unplugged nothing could be read back: nothing is claimed.
    QCOMPARE(after.isNull(), unplugged);
    const QJsonArray settings = record.value(QStringLiteral("settings")).toArray();
    QCOMPARE(settings.size(), 7);
    for (int i = 0; i < settings.size(); ++i) {
        const QJsonObject line = settings[i].toObject();
        const QString key = line.value(QStringLiteral("key")).toString();
        const QString sent = line.value(QStringLiteral("sent")).toString();
        if (acknowledged.contains(key))
            QCOMPARE(sent, QStringLiteral("acknowledged"));
        else if (i == acknowledged.size())
            QCOMPARE(sent, stoppedAt);
        else
            QCOMPARE(sent, QStringLiteral("not_sent"));
        const QString holds = line.value(QStringLiteral("holds")).toString();
        if (unplugged) {
            QCOMPARE(holds, QStringLiteral("unknown"));
            QVERIFY(line.value(QStringLiteral("modem")).isNull());
            continue;
        }
        QCOMPARE(line.value(QStringLiteral("modem")).toString().toLatin1(), Held(held, key));
        QCOMPARE(holds, Held(held, key) == kWritten.value(key) ? QStringLiteral("profile")
                                                               : QStringLiteral("other"));
        QCOMPARE(after.toObject().value(key), InProfileForm(key, Held(held, key)));
    }

    if (unplugged) {
        // Plugged back in, the modem is a new attachment, and it holds what
        // it acknowledged before the line dropped.
        QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));
        sim.setResponder({});
        QVERIFY(sim.start());
        QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
        records = auditRecords();
        QCOMPARE(records.size(), 2);
        const QJsonObject before = records[1].value(QStringLiteral("before")).toObject();
        QCOMPARE(before.value(QStringLiteral("port")).toInt(-1), 8080);
        QCOMPARE(before.value(QStringLiteral("operator")).toInt(-1), 4);
    }
    QCOMPARE(interrupt(), 8);
    QVERIFY2(m_out.contains(QStringLiteral(", 1 falhou")), qPrintable(m_out));
}

// A watcher killed outright in the middle of a write: of that attachment
// the trail holds its start, whole, after the earlier lines; the watcher
// started again says it was cut short, closes it as aborted, and takes the
// modem still plugged in as a new attachment and writes what it lacks.
void TestWatch::killedMidWriteAndRestarted()
{
    ModemSimulator &first = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    first.stop();
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));

    first.setSettings(ModemSimulator::FactorySettings());
    first.clearReceivedCommands();
    QVERIFY(first.start());
    QDeadlineTimer deadline(kModemLimitMs);
    while (!first.receivedCommands().contains("AT+PORT=08080") && !deadline.hasExpired())
        first.waitForCommand("AT+PORT=08080", 200);
    QVERIFY2(first.receivedCommands().contains("AT+PORT=08080"),
             "waited for the modem to be sent its port");
    m_process->kill();
    QVERIFY2(m_process->waitForFinished(kEndLimitMs), "the killed watcher did not end");
    QCOMPARE(auditRecords().size(), 1);
    const QList<QJsonObject> killed = trailLines();
    QCOMPARE(killed.size(), 3);
    QCOMPARE(killed.last().value(QStringLiteral("record")).toString(), QStringLiteral("started"));
    // A real adapter is free again once the killed watcher's last handle on
    // it is gone; the simulated one is told so.
    first.programGone();

    m_out.clear();
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QCOMPARE(m_out.count(QStringLiteral("interrompido: ") + first.portName()), 1);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1].value(QStringLiteral("result")).toString(), QStringLiteral("aborted"));
    QCOMPARE(records[1].value(QStringLiteral("attachment")),
             killed.last().value(QStringLiteral("attachment")));
    // The second attachment found the modem as the killed write left it.
    QCOMPARE(records[2].value(QStringLiteral("before")).toObject().value(QStringLiteral("port")),
             QJsonValue(8080));
    QCOMPARE(records[2].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
}

// A unit labelled before it was plugged in, its watcher killed mid-write:
// the next start tells the attachment cut short by its label and closes it
// with the started line's label and its attempt, counted as the shift's
// interrupted one; the same unit plugged in again with its label is its
// second attempt.
void TestWatch::labelledAttachmentKilledAndRestarted()
{
    startWatch();
    QVERIFY(type("SN-0009\n"));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta SN-0009 espera o próximo modem"), 1,
                          kEndLimitMs));
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    QDeadlineTimer deadline(kModemLimitMs);
    while (!sim.receivedCommands().contains("AT+PORT=08080") && !deadline.hasExpired())
        sim.waitForCommand("AT+PORT=08080", 200);
    QVERIFY2(sim.receivedCommands().contains("AT+PORT=08080"),
             "waited for the modem to be sent its port");
    m_process->kill();
    QVERIFY2(m_process->waitForFinished(kEndLimitMs), "the killed watcher did not end");
    const QList<QJsonObject> killed = trailLines();
    QCOMPARE(killed.size(), 1);
    QCOMPARE(killed[0].value(QStringLiteral("record")).toString(), QStringLiteral("started"));
    QCOMPARE(killed[0].value(QStringLiteral("label")), QJsonValue(QStringLiteral("SN-0009")));
    sim.programGone();
    // Unplugged meanwhile: the label is scanned again before the unit goes
    // back in.
    sim.stop();

    m_out.clear();
    startWatch();
    QVERIFY(type("SN-0009\n"));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta SN-0009 espera o próximo modem"), 1,
                          kEndLimitMs));
    QVERIFY(sim.start());
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QCOMPARE(m_out.count(QStringLiteral("interrompido: ") + sim.portName() +
                         QStringLiteral(" (etiqueta SN-0009) começou às ")),
             1);
    QVERIFY2(m_out.contains(QStringLiteral("turno: 0 OK, 0 falhou, 0 erro da bancada, 1 "
                                           "interrompido\n")),
             qPrintable(m_out));
    QVERIFY2(m_out.contains(QStringLiteral("; etiqueta SN-0009, 2ª tentativa\n")),
             qPrintable(m_out));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].value(QStringLiteral("attachment")),
             killed[0].value(QStringLiteral("attachment")));
    QCOMPARE(records[0].value(QStringLiteral("outcome")).toString(), QStringLiteral("aborted"));
    QCOMPARE(records[0].value(QStringLiteral("label")), QJsonValue(QStringLiteral("SN-0009")));
    QCOMPARE(records[0].value(QStringLiteral("attempt")), QJsonValue(1));
    QCOMPARE(records[1].value(QStringLiteral("outcome")).toString(), QStringLiteral("pass"));
    QCOMPARE(records[1].value(QStringLiteral("label")), QJsonValue(QStringLiteral("SN-0009")));
    QCOMPARE(records[1].value(QStringLiteral("attempt")), QJsonValue(2));
}

// The watcher killed outright (SIGKILL, as a power cut leaves it) at each
// moment of an attachment after its modem was recognised, the trail already
// holding lines of the two older forms: the attachment's start was on the
// disk before the modem was asked for its first setting; the watcher started
// again on the same trail tells once that it was cut short and closes it as
// aborted, then provisions the modem still plugged in; a third start has
// nothing more to tell. The older lines stay as they were, every line is
// whole, and audit reads them all.
void TestWatch::killedAndRestarted_data()
{
    // The command whose occurrence-th arrival kills the watcher (before its
    // reply); none: killed as soon as the attachment's start is on the disk.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("occurrence");
    // What the restarted watcher finds the modem holding.
    QTest::addColumn<QString>("verdict");
    const QString written = QStringLiteral("gravado e conferido");
    QTest::newRow("once its start is on the disk") << QByteArray() << 0 << written;
    QTest::newRow("as its first setting is asked") << QByteArray("AT+DNS?") << 1 << written;
    QTest::newRow("mid-read") << QByteArray("AT+OPER?") << 1 << written;
    QTest::newRow("mid-write") << QByteArray("AT+PORT=08080") << 1 << written;
    QTest::newRow("during the read-back")
        << QByteArray("AT+OPER?") << 2 << QStringLiteral("já estava com o perfil");
}

void TestWatch::killedAndRestarted()
{
    QFETCH(QByteArray, command);
    QFETCH(int, occurrence);
    QFETCH(QString, verdict);

    // A line of the first form and one of the second, as older benches
    // left them.
    const QByteArray older =
        "{\"started\":\"2026-12-14T09:14:03.120Z\",\"ended\":\"2026-12-14T09:14:18.500Z\","
        "\"port\":\"/dev/ttyUSB0\",\"host\":\"bancada-2\",\"profile\":\"frota.json\","
        "\"result\":\"ok\",\"exit_code\":0,\"error\":\"\"}\n"
        "{\"started\":\"2026-12-15T09:14:03.120Z\",\"ended\":\"2026-12-15T09:14:10.500Z\","
        "\"duration_ms\":7380,\"port\":\"/dev/ttyUSB1\",\"host\":\"bancada-2\","
        "\"profile\":\"frota.json\",\"result\":\"partial_write\",\"exit_code\":8,"
        "\"error\":\"gravado em parte\",\"settings\":[],\"schema\":2,\"version\":\"1.0.4.0\","
        "\"station\":\"bancada-2\",\"operator\":null,\"slot\":null,\"adapter\":null}\n";
    QVERIFY(QDir().mkpath(QFileInfo(trailPath()).path()));
    {
        QFile file(trailPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(older), older.size());
    }

    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    const QString trail = trailPath();
    // Whether the trail held a started line when the modem was first asked
    // for a setting.
    auto startedFirst = std::make_shared<std::atomic<int>>(-1);
    auto seen = std::make_shared<std::atomic<int>>(0);
    auto watcherPid = std::make_shared<std::atomic<pid_t>>(0);
    sim.setResponder([=](const QByteArray &received) -> std::optional<Reply> {
        if (received.startsWith("AT+") && received.endsWith('?') && received != "AT+CONFIG?" &&
            startedFirst->load() < 0) {
            QFile file(trail);
            startedFirst->store(file.open(QIODevice::ReadOnly) &&
                                        file.readAll().contains("\"record\":\"started\"")
                                    ? 1
                                    : 0);
        }
        if (command.isEmpty() || received != command || ++*seen != occurrence)
            return std::nullopt;
        ::kill(watcherPid->load(), SIGKILL);
        return Reply{};
    });
    startWatch();
    watcherPid->store(pid_t(m_process->processId()));
    if (command.isEmpty()) {
        // Read as it is written, the file may end half-way through the line.
        const auto startKept = [&trail] {
            QFile file(trail);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return bytes.contains("\"record\":\"started\"") && bytes.endsWith('\n');
        };
        QDeadlineTimer deadline(kModemLimitMs);
        while (!startKept() && !deadline.hasExpired())
            QTest::qWait(10);
        QVERIFY2(startKept(), "waited for the attachment's start in the trail");
        ::kill(pid_t(m_process->processId()), SIGKILL);
    }
    QVERIFY2(m_process->waitForFinished(kModemLimitMs),
             "waited for the watcher to be killed at its moment");
    QCOMPARE(m_process->exitStatus(), QProcess::CrashExit);
    QList<QJsonObject> lines = trailLines();
    QCOMPARE(lines.size(), 3);
    const QJsonObject started = lines.last();
    QCOMPARE(started.value(QStringLiteral("record")).toString(), QStringLiteral("started"));
    if (!command.isEmpty())
        QCOMPARE(startedFirst->load(), 1);
    sim.programGone();
    sim.setResponder({});

    m_out.clear();
    m_err.clear();
    startWatch();
    QVERIFY(waitForOutput(verdict, 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    // Told once, with the port (a pseudo-terminal has no slot) and the
    // start in local time.
    const QString startedAt = QDateTime::fromString(started.value(QStringLiteral("started"))
                                                        .toString(),
                                                    Qt::ISODateWithMs)
                                  .toLocalTime()
                                  .toString(QStringLiteral("HH:mm:ss"));
    const QString told = QStringLiteral("interrompido: ") + sim.portName();
    QCOMPARE(m_out.count(told), 1);
    QVERIFY2(m_out.contains(told + QStringLiteral(" começou às ") + startedAt +
                            QStringLiteral(" e não terminou (queda de energia ou falha); o modem "
                                           "pode estar gravado em parte\n")),
             qPrintable(m_out));
    QCOMPARE(m_out.count(QStringLiteral("interrompido: ")), 1);
    // The shift's counts, told once the attachment cut short is closed: the
    // older lines' outcomes and its own.
    QVERIFY2(m_out.contains(QStringLiteral("pode estar gravado em parte\nturno: 1 OK, 1 falhou, 0 "
                                           "erro da bancada, 1 interrompido\n")),
             qPrintable(m_out));

    lines = trailLines();
    QCOMPARE(lines.size(), 6);
    const QJsonObject aborted = lines.at(3);
    QCOMPARE(aborted.value(QStringLiteral("record")).toString(), QStringLiteral("finished"));
    QCOMPARE(aborted.value(QStringLiteral("attachment")), started.value(QStringLiteral("attachment")));
    QCOMPARE(aborted.value(QStringLiteral("result")).toString(), QStringLiteral("aborted"));
    QCOMPARE(aborted.value(QStringLiteral("outcome")).toString(), QStringLiteral("aborted"));
    QVERIFY(aborted.contains(QStringLiteral("ended")) &&
            aborted.value(QStringLiteral("ended")).isNull());
    for (const char *member : {"started", "port", "host", "station", "operator", "version",
                               "profile", "profile_sha256", "label"})
        QVERIFY2(aborted.value(QLatin1String(member)) == started.value(QLatin1String(member)),
                 member);
    // The new attachment, begun and finished.
    QCOMPARE(lines.at(4).value(QStringLiteral("record")).toString(), QStringLiteral("started"));
    QCOMPARE(lines.at(5).value(QStringLiteral("attachment")),
             lines.at(4).value(QStringLiteral("attachment")));
    QCOMPARE(lines.at(5).value(QStringLiteral("outcome")).toString(), QStringLiteral("pass"));

    // Started once more, with no modem: nothing left to tell, nothing added.
    sim.stop();
    const qint64 size = QFileInfo(trailPath()).size();
    m_out.clear();
    m_err.clear();
    startWatch();
    QVERIFY(waitForErrors(QStringLiteral("aguardando modems"), 1, kEndLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(!m_out.contains(QStringLiteral("interrompido:")), qPrintable(m_out));
    QVERIFY2(m_out.contains(
                 QStringLiteral("turno: 2 OK, 1 falhou, 0 erro da bancada, 1 interrompido\n")),
             qPrintable(m_out));
    QCOMPARE(QFileInfo(trailPath()).size(), size);
    QFile file(trailPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(older));

    // audit reads every line: the older forms' and this one's, no damage.
    QProcess audit;
    audit.start(QStringLiteral(CORVELLA_CLI_BIN),
                {QStringLiteral("audit"), trailPath(), QStringLiteral("--csv")});
    QVERIFY2(audit.waitForFinished(kEndLimitMs), "audit did not end");
    const QString csv = QString::fromUtf8(audit.readAllStandardOutput());
    const QString totals = QString::fromUtf8(audit.readAllStandardError());
    QCOMPARE(audit.exitCode(), 0);
    QCOMPARE(csv.count(QStringLiteral("\r\n")), 5);
    QVERIFY2(csv.contains(QStringLiteral("\"aborted\"")), qPrintable(csv));
    QVERIFY2(totals.contains(QStringLiteral("4 ligações: ")) &&
                 !totals.contains(QStringLiteral("danificadas")) &&
                 !totals.contains(QStringLiteral("incompleta")),
             qPrintable(totals));
    // The one cut short, by its outcome, in words in the table.
    QProcess onlyAborted;
    onlyAborted.start(QStringLiteral(CORVELLA_CLI_BIN),
                  {QStringLiteral("audit"), trailPath(), QStringLiteral("--outcome"),
                   QStringLiteral("aborted")});
    QVERIFY2(onlyAborted.waitForFinished(kEndLimitMs), "audit --outcome did not end");
    const QStringList rows = QString::fromUtf8(onlyAborted.readAllStandardOutput()).split('\n');
    QCOMPARE(rows.size(), 4);
    QVERIFY2(rows[0].contains(QStringLiteral("DESFECHO")) &&
                 rows[1].contains(QStringLiteral("INTERROMPIDO  sem fim registrado")) &&
                 rows[1].contains(sim.portName()) &&
                 rows[2].startsWith(QStringLiteral("1 ligação: 0 gravados")),
             qPrintable(rows.join('\n')));
}

// A new shift (watch --new-shift) starts the counts from zero: its line is
// kept in the trail before the first modem, with the station and the
// operator, and the counts a later start tells are those of the attachments
// after it. audit reads past the shift line.
void TestWatch::newShiftStartsTheCountsAgain()
{
    const QByteArray older =
        "{\"started\":\"2026-12-14T09:14:03.120Z\",\"port\":\"/dev/ttyUSB0\",\"result\":\"ok\","
        "\"exit_code\":0}\n";
    QVERIFY(QDir().mkpath(QFileInfo(trailPath()).path()));
    {
        QFile file(trailPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(older), older.size());
    }
    const QStringList bench{QStringLiteral("--station"), QStringLiteral("bancada-7"),
                            QStringLiteral("--operator"), QStringLiteral("Ana")};
    startWatch(bench + QStringList{QStringLiteral("--new-shift")});
    QVERIFY(waitForErrors(QStringLiteral("aguardando modems"), 1, kEndLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_out.startsWith(
                 QStringLiteral("turno: 0 OK, 0 falhou, 0 erro da bancada, 0 interrompido\n")),
             qPrintable(m_out));
    const QJsonObject shift = trailLines().constLast();
    QCOMPARE(shift.value(QStringLiteral("record")).toString(), QStringLiteral("shift"));
    QCOMPARE(shift.value(QStringLiteral("station")).toString(), QStringLiteral("bancada-7"));
    QCOMPARE(shift.value(QStringLiteral("operator")).toString(), QStringLiteral("Ana"));
    QVERIFY(QDateTime::fromString(shift.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs)
                .isValid());

    addSimulator(QStringLiteral("modem-a"));
    m_out.clear();
    startWatch(bench);
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_out.startsWith(
                 QStringLiteral("turno: 0 OK, 0 falhou, 0 erro da bancada, 0 interrompido\n")),
             qPrintable(m_out));
    // The totals of the run keep their form.
    QVERIFY2(m_out.contains(
                 QStringLiteral("total: 1 ligação: 1 gravado, 0 já com o perfil, 0 falharam\n")),
             qPrintable(m_out));
    m_sims.clear();
    m_out.clear();
    m_err.clear();
    startWatch(bench);
    QVERIFY(waitForErrors(QStringLiteral("aguardando modems"), 1, kEndLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_out.startsWith(
                 QStringLiteral("turno: 1 OK, 0 falhou, 0 erro da bancada, 0 interrompido\n")),
             qPrintable(m_out));

    QProcess audit;
    audit.start(QStringLiteral(CORVELLA_CLI_BIN),
                {QStringLiteral("audit"), trailPath(), QStringLiteral("--csv")});
    QVERIFY2(audit.waitForFinished(kEndLimitMs), "audit did not end");
    QCOMPARE(QString::fromUtf8(audit.readAllStandardOutput()).count(QStringLiteral("\r\n")), 3);
    QCOMPARE(QString::fromUtf8(audit.readAllStandardError()),
             QStringLiteral("corvella-cli: 2 ligações: 2 gravados, 0 já com o perfil, 0 falharam\n"));
}

// Two benches never write one trail at once: a second watch on the trail
// of a running one is refused before it looks at a port, with the reason
// and the other bench's process, and the trail stays as it was.
void TestWatch::secondBenchOnTheSameTrail()
{
    addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    const QByteArray before = [this] {
        QFile file(trailPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QProcess second;
    second.start(QStringLiteral(CORVELLA_CLI_BIN),
                 {QStringLiteral("watch"), QStringLiteral("--profile"),
                  m_dir->filePath(QStringLiteral("frota.json")), QStringLiteral("--audit"),
                  trailPath(), m_dir->filePath(QStringLiteral("modem-*"))});
    QVERIFY2(second.waitForFinished(kEndLimitMs), "the second watch did not end by itself");
    const QString err = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(second.exitCode() == 2, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("o registro ") + trailPath() +
                          QStringLiteral(" já está em uso por outra bancada (")) &&
                 err.contains(QStringLiteral("PID %1").arg(m_process->processId())),
             qPrintable(err));
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(interrupt(), 0);
    QFile file(trailPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// The simulator program as a bench demo: its modem unplugged (its port
// gone) and plugged back in.
void TestWatch::simulatorProgramComesAndGoes()
{
    const QString link = m_dir->filePath(QStringLiteral("modem-demo"));
    QProcess sim;
    sim.start(QStringLiteral(CORVELLA_SIM_BIN),
              {QStringLiteral("--come-and-go"), QStringLiteral("1"), link});
    QVERIFY2(sim.waitForStarted(kEndLimitMs), "the simulator did not start");
    const auto stopSim = qScopeGuard([&sim] {
        sim.terminate();
        sim.waitForFinished(kEndLimitMs);
    });
    QString said;
    const auto waitFor = [&sim, &said](const QString &text) {
        QDeadlineTimer deadline(kEndLimitMs);
        while (!said.contains(text) && !deadline.hasExpired() &&
               sim.state() != QProcess::NotRunning) {
            sim.waitForReadyRead(200);
            said += QString::fromUtf8(sim.readAllStandardError());
        }
        return said.contains(text);
    };
    QVERIFY2(waitFor(QStringLiteral("modems desligados")), qPrintable(said));
    // Looked at until it is seen gone: the modem comes back every other
    // second.
    QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(link), "the port gone while the modem is away",
                              kEndLimitMs);
    QVERIFY2(waitFor(QStringLiteral("modems ligados de novo")), qPrintable(said));
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(link), "the port back with the modem", kEndLimitMs);
    sim.terminate();
    QVERIFY2(sim.waitForFinished(kEndLimitMs), "the simulator did not end on SIGTERM");
    QCOMPARE(sim.exitCode(), 0);
}

void TestWatch::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");

    QTest::newRow("no profile") << QStringList{"watch", "/dev/ttyUSB*"}
                                << "watch precisa de --profile";
    QTest::newRow("--set") << QStringList{"watch", "--profile", "PROFILE",
                                          "--set", "idle=20",   "/dev/ttyUSB*"}
                           << "--set não vale";
    QTest::newRow("--audit elsewhere")
        << QStringList{"read", "--audit", "x", "/dev/ttyUSB0"} << "--audit é de watch";
    QTest::newRow("an empty station")
        << QStringList{"watch", "--profile", "PROFILE", "--station", "", "/dev/ttyUSB*"}
        << "--station precisa de um nome";
    QTest::newRow("a blank operator")
        << QStringList{"watch", "--profile", "PROFILE", "--operator", " ", "/dev/ttyUSB*"}
        << "--operator precisa de um nome";
}

void TestWatch::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    arguments.replaceInStrings(QStringLiteral("PROFILE"),
                               m_dir->filePath(QStringLiteral("frota.json")));
    QProcess process;
    process.start(QStringLiteral(CORVELLA_CLI_BIN), arguments);
    QVERIFY2(process.waitForFinished(kEndLimitMs), "the program did not end");
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(said), qPrintable(err));
}

// --- Endings, the trail, terminals and resources, as a hostile bench tries them ---

// Waits until every modem has been sent its DNS setting, so that each one
// holds part of the profile.
static bool AllWriting(const std::vector<std::unique_ptr<ModemSimulator>> &sims)
{
    for (const auto &sim : sims)
        if (!sim->receivedCommands().contains("AT+DNS=1"))
            return false;
    return true;
}

// Ctrl+C pressed twice out of impatience, or a supervisor sending INT, TERM
// and HUP at once: the second request stops every write under way before
// its next command (the third changes nothing). Every modem that was written
// has its result line, its trail line and its place in the totals, and the
// bench ends with the partial-write code; each line says which commands went
// out, exactly those on the modem's wire, none cut short, and what the
// modem, read back, holds.
void TestWatch::interruptedTwiceMidWrite_data()
{
    QTest::addColumn<QList<int>>("signalNumbers");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("Ctrl+C twice 0.3 s apart") << QList<int>{SIGINT, SIGINT} << 300;
    QTest::newRow("INT, TERM and HUP within 20 ms") << QList<int>{SIGINT, SIGTERM, SIGHUP} << 10;
}

void TestWatch::interruptedTwiceMidWrite()
{
    QFETCH(QList<int>, signalNumbers);
    QFETCH(int, gapMs);
    for (const char *name : {"modem-a", "modem-b", "modem-c"})
        addSimulator(QString::fromLatin1(name));
    startWatch();
    QTRY_VERIFY2_WITH_TIMEOUT(AllWriting(m_sims), "waited for every modem to be sent its DNS",
                              kModemLimitMs);
    for (const int signalNumber : signalNumbers) {
        ::kill(pid_t(m_process->processId()), signalNumber);
        QTest::qWait(gapMs);
    }
    // It may have ended already, while the test waited between signals.
    const bool ended =
        m_process->state() == QProcess::NotRunning || m_process->waitForFinished(kEndLimitMs);
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    m_err += QString::fromUtf8(m_process->readAllStandardError());
    QVERIFY2(ended, qPrintable(QStringLiteral("the watcher did not end:\n") + m_out + m_err));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_process->exitCode() == 8, qPrintable(m_err));
    QVERIFY2(m_out.contains(QStringLiteral("parando já: as gravações em andamento param antes do "
                                           "próximo comando")),
             qPrintable(m_out));
    QCOMPARE(m_out.count(QStringLiteral(": falhou (8)")), 3);
    QVERIFY2(m_out.contains(QStringLiteral("total: 3 ligações: 0 gravados, 0 já com o perfil, 3 "
                                           "falharam")),
             qPrintable(m_out));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 3);
    for (const QJsonObject &record : records) {
        QCOMPARE(record.value(QStringLiteral("result")).toString(),
                 QStringLiteral("partial_write"));
        QCOMPARE(record.value(QStringLiteral("exit_code")).toInt(), 8);
        const auto sim = std::find_if(m_sims.cbegin(), m_sims.cend(), [&](const auto &s) {
            return s->portName() == record.value(QStringLiteral("port")).toString();
        });
        QVERIFY(sim != m_sims.cend());
        const ModemSimulator::Settings held = (*sim)->settings();
        QVERIFY((*sim)->pendingInput().isEmpty());
        int writes = 0;
        for (const QByteArray &command : (*sim)->receivedCommands())
            writes += IsWriteCommand(command) ? 1 : 0;
        const QJsonArray settings = record.value(QStringLiteral("settings")).toArray();
        QCOMPARE(settings.size(), 7);
        int acknowledged = 0;
        for (const QJsonValue &value : settings) {
            const QJsonObject line = value.toObject();
            const QString key = line.value(QStringLiteral("key")).toString();
            const QString sent = line.value(QStringLiteral("sent")).toString();
            if (sent == u"acknowledged") {
                ++acknowledged;
                QCOMPARE(Held(held, key), kWritten.value(key));
            } else {
                QCOMPARE(sent, QStringLiteral("not_sent"));
            }
            QVERIFY2(line.value(QStringLiteral("modem")).isString(), qPrintable(key));
            QCOMPARE(line.value(QStringLiteral("modem")).toString().toLatin1(), Held(held, key));
        }
        QCOMPARE(acknowledged, writes);
    }
}

// The trail is opened before the first modem: anything but a regular file
// is refused at once with its reason, and the modem is never spoken to.
void TestWatch::trailRefusedAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("/dev/null") << "null";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link that leads nowhere") << "dangling";
    QTest::newRow("a path under a file") << "under-file";
    QTest::newRow("the modem's own terminal") << "modem";
    QTest::newRow("a read-only file system") << "read-only";
}

void TestWatch::trailRefusedAtStart()
{
    QFETCH(QString, kind);
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    QString trail = m_dir->filePath(QStringLiteral("trilha"));
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {trail});
    });
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(trail));
    } else if (kind == u"null") {
        trail = QStringLiteral("/dev/null");
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(trail).constData(), 0600), 0);
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nada/aqui")), trail));
    } else if (kind == u"under-file") {
        QFile file(trail);
        QVERIFY(file.open(QIODevice::WriteOnly));
        trail += QStringLiteral("/auditoria.jsonl");
    } else if (kind == u"modem") {
        trail = sim.portName();
    } else {
        QVERIFY(QDir().mkpath(trail));
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("ro,size=1m"), QStringLiteral("tmpfs"), trail}) != 0)
            QSKIP("a read-only file system needs mount (root)");
        mounted = true;
        trail += QStringLiteral("/auditoria.jsonl");
    }
    QProcess process;
    process.start(QStringLiteral(CORVELLA_CLI_BIN),
                  {QStringLiteral("watch"), QStringLiteral("--profile"),
                   m_dir->filePath(QStringLiteral("frota.json")), QStringLiteral("--audit"), trail,
                   m_dir->filePath(QStringLiteral("modem-*"))});
    QVERIFY2(process.waitForFinished(kEndLimitMs), "the watcher did not end by itself");
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == 2, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("o registro não pode ficar aí")), qPrintable(err));
    QVERIFY2(sim.receivedCommands().isEmpty(), sim.receivedCommands().join(' ').constData());
}

// The disk fills up in the middle of a run (the watcher's file-size limit
// lowered under it with prlimit, which needs no mount): the line that does
// not fit is taken back whole, so the trail holds whole lines only, the
// next line starts where it should, and the totals count the attachment
// with no line as a failure.
void TestWatch::trailFullMidRun()
{
    addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    const QString path = m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl"));
    const qint64 size = QFileInfo(path).size();
    QVERIFY(size > 0);
    const struct rlimit limit = {rlim_t(size + 100), rlim_t(size + 100)};
    QCOMPARE(::prlimit(pid_t(m_process->processId()), RLIMIT_FSIZE, &limit, nullptr), 0);
    addSimulator(QStringLiteral("modem-b"));
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 2, kModemLimitMs));
    QVERIFY2(waitForErrors(QStringLiteral("não foi possível gravar o registro"), 1, kModemLimitMs),
             "waited for the failed line to be told");
    QCOMPARE(QFileInfo(path).size(), size);
    QCOMPARE(interrupt(), 8);
    QVERIFY2(m_out.contains(QStringLiteral("total: 2 ligações: 1 gravado, 0 já com o perfil, 1 "
                                           "falhou (1 sem linha no registro)")),
             qPrintable(m_out));
    QCOMPARE(auditRecords().size(), 1);
}

// Each record carries its length by a clock that only goes forward, so that
// a clock stepped during an attachment cannot make it negative or a day
// long; the reader shows that length, not the difference of the times.
void TestWatch::durationsFromAMonotonicClock()
{
    addSimulator(QStringLiteral("modem-a"));
    QElapsedTimer run;
    run.start();
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    const QJsonValue duration = records[0].value(QStringLiteral("duration_ms"));
    QVERIFY2(duration.isDouble() && duration.toDouble() > 1000 &&
                 duration.toDouble() < double(run.elapsed()),
             qPrintable(QString::number(duration.toDouble())));

    // The wall clock stepped back an hour between the two times.
    QJsonObject stepped = records[0];
    stepped.insert(QStringLiteral("ended"), QStringLiteral("2026-12-15T08:14:18.500Z"));
    stepped.insert(QStringLiteral("started"), QStringLiteral("2026-12-15T09:14:03.120Z"));
    stepped.insert(QStringLiteral("duration_ms"), 15380);
    const QString trail = m_dir->filePath(QStringLiteral("passo.jsonl"));
    QFile file(trail);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(stepped).toJson(QJsonDocument::Compact) + '\n');
    file.close();
    QProcess audit;
    audit.start(QStringLiteral(CORVELLA_CLI_BIN), {QStringLiteral("audit"), trail});
    QVERIFY(audit.waitForFinished(kEndLimitMs));
    const QString table = QString::fromUtf8(audit.readAllStandardOutput());
    QVERIFY2(table.contains(QStringLiteral("15.4 s")) && !table.contains(QStringLiteral("-3")),
             qPrintable(table));
}

// The trail renamed (a log rotated by hand) or deleted under a running
// bench is not made again in silence: the technician is told, and the
// records go on at the path they know, the renamed file keeping its lines.
void TestWatch::trailRenamedMidRun()
{
    addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    const QString path = m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl"));
    QVERIFY(QFile::rename(path, path + QStringLiteral(".1")));
    addSimulator(QStringLiteral("modem-b"));
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 2, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_err.contains(QStringLiteral("foi apagado ou renomeado")), qPrintable(m_err));
    QCOMPARE(auditRecords().size(), 1);
    // The renamed file keeps the first attachment's lines, its start and
    // its end.
    QFile renamed(path + QStringLiteral(".1"));
    QVERIFY(renamed.open(QIODevice::ReadOnly));
    const QList<QByteArray> kept = renamed.readAll().split('\n');
    QCOMPARE(kept.size(), 3);
    QVERIFY2(kept[0].contains("\"record\":\"started\"") &&
                 kept[1].contains("\"record\":\"finished\"") && kept[2].isEmpty(),
             kept.join('\n').constData());
}

// A port that a second bench already holds is in use, and says so: it is
// not a port where no modem answered.
void TestWatch::portHeldBySecondWatch()
{
    addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QProcess second;
    second.start(QStringLiteral(CORVELLA_CLI_BIN),
                 {QStringLiteral("watch"), QStringLiteral("--profile"),
                  m_dir->filePath(QStringLiteral("frota.json")), QStringLiteral("--audit"),
                  m_dir->filePath(QStringLiteral("segunda.jsonl")),
                  m_dir->filePath(QStringLiteral("modem-*"))});
    QVERIFY(second.waitForStarted(kEndLimitMs));
    QString said;
    QDeadlineTimer deadline(kModemLimitMs);
    while (!said.contains(QStringLiteral("fica de lado")) && !deadline.hasExpired()) {
        second.waitForReadyRead(200);
        said += QString::fromUtf8(second.readAllStandardOutput());
    }
    ::kill(pid_t(second.processId()), SIGINT);
    QVERIFY(second.waitForFinished(kEndLimitMs));
    QVERIFY2(said.contains(QStringLiteral("em uso por")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("nenhum modem respondeu")), qPrintable(said));
    QCOMPARE(interrupt(), 0);
}

// Someone's terminal (here a session run under script) among the entries a
// pattern matches: named and passed over, never opened, so its modes stay
// as they were; the modem beside it is provisioned. Given by name to read,
// it is refused, and so is /dev/tty.
void TestWatch::terminalsAreNoPorts()
{
    const QString ttyFile = m_dir->filePath(QStringLiteral("tty.txt"));
    QProcess session;
    session.start(QStringLiteral("script"),
                  {QStringLiteral("-q"), QStringLiteral("-c"),
                   QStringLiteral("tty > '%1'; exec sleep 300").arg(ttyFile),
                   QStringLiteral("/dev/null")});
    if (!session.waitForStarted(kEndLimitMs))
        QSKIP("script (util-linux) is needed for a terminal with a session");
    const auto endSession = qScopeGuard([&session] {
        session.kill();
        session.waitForFinished(kEndLimitMs);
    });
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(ttyFile).size() > 0, "waited for the session's terminal",
                              kEndLimitMs);
    QFile named(ttyFile);
    QVERIFY(named.open(QIODevice::ReadOnly));
    const QString terminal = QString::fromLocal8Bit(named.readAll().trimmed());
    QVERIFY2(terminal.startsWith(QStringLiteral("/dev/")), qPrintable(terminal));
    const int fd = ::open(QFile::encodeName(terminal).constData(), O_RDONLY | O_NOCTTY);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct termios before {
    };
    QCOMPARE(::tcgetattr(fd, &before), 0);

    QVERIFY(QFile::link(terminal, m_dir->filePath(QStringLiteral("modem-sessao"))));
    addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("modem-sessao é o terminal de uma sessão em uso"), 1,
                          kModemLimitMs));
    QCOMPARE(interrupt(), 0);

    for (const QString &port :
         {m_dir->filePath(QStringLiteral("modem-sessao")), QStringLiteral("/dev/tty")}) {
        QProcess read;
        read.start(
            QStringLiteral(CORVELLA_CLI_BIN),
            {QStringLiteral("read"), port, QStringLiteral("--timeout"), QStringLiteral("2")});
        QVERIFY(read.waitForFinished(kEndLimitMs));
        const QString err = QString::fromUtf8(read.readAllStandardError());
        QVERIFY2(read.exitCode() == 4, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral(", não a porta de um modem")), qPrintable(err));
    }
    struct termios after {
    };
    QCOMPARE(::tcgetattr(fd, &after), 0);
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
}

// A pattern that matches many entries that are no ports (files here): they
// get no thread, the modem among them is provisioned, and the bench ends
// on a signal.
void TestWatch::entriesThatAreNoPortsGetNoThread()
{
    for (int i = 0; i < 300; ++i) {
        QFile file(m_dir->filePath(QStringLiteral("modem-f%1").arg(i, 3, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process->processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    int threads = -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            threads = line.mid(8).trimmed().toInt();
    QVERIFY2(threads > 0 && threads < 20, qPrintable(QString::number(threads)));
    QVERIFY2(!m_out.contains(QStringLiteral("modem-f")), qPrintable(m_out));
    QCOMPARE(interrupt(), 0);
}

// A valid command of the modem's set, whole: a conversation interleaved
// with another on the wire gives pieces of two.
static bool IsWholeCommand(const QByteArray &command)
{
    static const QRegularExpression kCommand(
        QStringLiteral("^AT\\+(CONFIG\\?|CLEAR|(DNS|SERV|PORT|OPER|INIC|OC|SINAL)(\\?|=[^?]*))$"));
    return kCommand.match(QString::fromLatin1(command)).hasMatch();
}

// Modems swapped under one port at every step of an attachment: each modem
// hangs up once it has answered its n-th command, and the next one comes
// under the same name at once. Every command every modem received is a
// whole command of the set (two conversations on one port would give
// pieces of both), and no modem is polled by two sessions at once.
void TestWatch::swapsUnderAPortAtEveryStep_data()
{
    // The steps of an attachment by the commands the modem answered: 1 the
    // banner's poll, 2 to 8 the first read, 9 to 15 the writes, 16 to 22 the
    // read-back, 23 the report asked for once more. Each row swaps at each
    // of its steps in turn, one modem after the other.
    QTest::addColumn<QList<int>>("steps");
    QTest::newRow("the poll and the first read's start") << QList<int>{1, 2, 3, 4};
    QTest::newRow("the first read's end") << QList<int>{5, 6, 7, 8};
    QTest::newRow("the first writes") << QList<int>{9, 10, 11, 12};
    QTest::newRow("the last writes") << QList<int>{13, 14, 15};
    QTest::newRow("the read-back's start") << QList<int>{16, 17, 18, 19};
    QTest::newRow("the read-back's end and the last report") << QList<int>{20, 21, 22, 23};
}

void TestWatch::swapsUnderAPortAtEveryStep()
{
    QFETCH(QList<int>, steps);
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QList<QByteArray> wire;
    for (const int step : steps) {
        auto count = std::make_shared<std::atomic<int>>(0);
        sim.setResponder([&sim, count, step](const QByteArray &command) -> std::optional<Reply> {
            if (++*count != step)
                return std::nullopt;
            return Reply{{0, sim.builtinReply(command), true}};
        });
        QTRY_VERIFY2_WITH_TIMEOUT(
            !sim.isRunning(),
            qPrintable(QStringLiteral("waited for the hang-up at step %1").arg(step)),
            kModemLimitMs);
        wire += sim.receivedCommands();
        sim.clearReceivedCommands();
        sim.setSettings(ModemSimulator::FactorySettings());
        sim.setResponder({});
        QVERIFY(sim.start());
    }
    // The last modem, left alone, is written whole.
    QTRY_VERIFY2_WITH_TIMEOUT(sim.receivedCommands().contains("AT+SINAL=20") &&
                                  sim.receivedCommands().count("AT+SINAL?") == 2,
                              "waited for the last modem's read-back", kModemLimitMs);
    wire += sim.receivedCommands();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 8);
    for (const QByteArray &command : wire)
        QVERIFY2(IsWholeCommand(command), command.constData());
}

// No thread to be had for a port (the user's process limit reached): that
// port's error, in Portuguese, and the bench still ends on a signal. Run as
// an unprivileged user, since the limit does not hold for root.
void TestWatch::threadThatCannotBeHad()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to run the watcher as another user with a process limit");
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    const QString device = QFileInfo(sim.portName()).canonicalFilePath();
    QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0666), 0);
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
    m_process = std::make_unique<QProcess>();
    m_process->setChildProcessModifier([] {
        const struct rlimit one = {1, 1};
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &one) != 0)
            ::_exit(126);
    });
    // The build tree may lie where the other user cannot go.
    const QString cli =
        unprivileged::ReachableProgram(QStringLiteral(CORVELLA_CLI_BIN), m_dir->path());
    QVERIFY2(!cli.isEmpty(), "a copy of corvella-cli the other user can start");
    m_process->start(cli, {QStringLiteral("watch"), QStringLiteral("--profile"),
                           m_dir->filePath(QStringLiteral("frota.json")), QStringLiteral("--audit"),
                           m_dir->filePath(QStringLiteral("trilha.jsonl")),
                           m_dir->filePath(QStringLiteral("modem-*"))});
    QVERIFY(m_process->waitForStarted(kEndLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("não foi possível criar uma linha de execução"), 1,
                          kModemLimitMs));
    ::kill(pid_t(m_process->processId()), SIGTERM);
    QVERIFY2(m_process->state() == QProcess::NotRunning || m_process->waitForFinished(kEndLimitMs),
             "the watcher did not end on SIGTERM");
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QVERIFY(sim.receivedCommands().isEmpty());
}

// --- Labels: read on the bench's standard input, a pipe here ---

// A unit's label typed before its modem is plugged in waits for it; typed
// while it is written, or once it is done and still plugged in, it goes to
// it as the oldest attachment without one. The line says where it went and
// how to correct it, and the verdict names the label.
void TestWatch::labelGivenBeforeDuringAfter_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("before the modem is plugged in") << "before";
    QTest::newRow("while it is written") << "during";
    QTest::newRow("once it is done") << "after";
}

void TestWatch::labelGivenBeforeDuringAfter()
{
    QFETCH(QString, when);
    startWatch();
    QString port = m_dir->filePath(QStringLiteral("modem-a"));
    if (when == u"before") {
        QVERIFY(type("SN-0001\n"));
        QVERIFY(waitForOutput(QStringLiteral("etiqueta SN-0001 espera o próximo modem"), 1,
                              kEndLimitMs));
    }
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    if (when == u"during") {
        QVERIFY2(sim.waitForCommand("AT+DNS?", kModemLimitMs), "waited for the modem's first read");
        QVERIFY(type("SN-0001\n"));
    }
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    if (when == u"after")
        QVERIFY(type("SN-0001\n"));
    const QString placed =
        when == u"before"
            ? QStringLiteral("etiqueta SN-0001 → %1 (nº 1, esperava o próximo modem; para "
                             "corrigir: 1=ETIQUETA)\n")
            : QStringLiteral("etiqueta SN-0001 → %1 (nº 1, a mais antiga sem etiqueta; para "
                             "corrigir: 1=ETIQUETA)\n");
    QVERIFY(waitForOutput(placed.arg(port), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    const bool knownAtTheEnd = when != u"after";
    QVERIFY2(m_out.contains(port + QStringLiteral(": gravado e conferido (")), qPrintable(m_out));
    QCOMPARE(m_out.contains(QStringLiteral("); etiqueta SN-0001\n")), knownAtTheEnd);

    // The label known at the start is in the started line, the one at the
    // end in the finished line with its attempt; one given after the
    // finished line is a label line of that attachment.
    const QList<QJsonObject> lines = trailLines();
    const QList<QJsonObject> started = OfKind(lines, QStringLiteral("started"));
    const QList<QJsonObject> finished = OfKind(lines, QStringLiteral("finished"));
    const QList<QJsonObject> labels = OfKind(lines, QStringLiteral("label"));
    QCOMPARE(started.size(), 1);
    QCOMPARE(finished.size(), 1);
    const QJsonValue label(QStringLiteral("SN-0001"));
    QCOMPARE(started[0].value(QStringLiteral("label")),
             when == u"before" ? label : QJsonValue(QJsonValue::Null));
    QCOMPARE(finished[0].value(QStringLiteral("label")),
             knownAtTheEnd ? label : QJsonValue(QJsonValue::Null));
    QCOMPARE(finished[0].value(QStringLiteral("attempt")),
             knownAtTheEnd ? QJsonValue(1) : QJsonValue(QJsonValue::Null));
    QCOMPARE(labels.size(), knownAtTheEnd ? 0 : 1);
    if (!labels.isEmpty()) {
        QCOMPARE(labels[0].value(QStringLiteral("attachment")),
                 finished[0].value(QStringLiteral("attachment")));
        QCOMPARE(labels[0].value(QStringLiteral("label")), label);
        QCOMPARE(labels[0].value(QStringLiteral("station")), finished[0].value(QStringLiteral("station")));
        QVERIFY(labels[0].value(QStringLiteral("at")).toString().endsWith(QLatin1Char('Z')));
        QVERIFY(labels[0].contains(QStringLiteral("operator")));
    }
    // audit shows the attachment by its label however it got it.
    QProcess audit;
    audit.start(QStringLiteral(CORVELLA_CLI_BIN), {QStringLiteral("audit"), trailPath(),
                                                   QStringLiteral("--label"),
                                                   QStringLiteral("SN-0001"), QStringLiteral("--csv")});
    QVERIFY2(audit.waitForFinished(kEndLimitMs), "audit did not end");
    const QStringList rows =
        QString::fromUtf8(audit.readAllStandardOutput()).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows[0].endsWith(QStringLiteral("\"label\",\"attempt\"")), qPrintable(rows[0]));
    QVERIFY2(rows[1].endsWith(knownAtTheEnd ? QStringLiteral("\"SN-0001\",\"1\"")
                                            : QStringLiteral("\"SN-0001\",\"\"")),
             qPrintable(rows[1]));
}

// Two modems on the bench and two labels scanned in the wrong order: each
// goes to the oldest attachment without one; the technician corrects both
// by number, the first correction taking the label off the other unit.
// A label with a control character is refused and shown escaped, a blank
// line is ignored, and a code scanned twice labels no second unit.
void TestWatch::twoModemsTwoLabelsOldestFirst()
{
    startWatch();
    ModemSimulator &first = addSimulator(QStringLiteral("modem-a"));
    QVERIFY2(first.waitForCommand("AT+DNS?", kModemLimitMs), "waited for the first modem's read");
    ModemSimulator &second = addSimulator(QStringLiteral("modem-b"));
    QVERIFY2(second.waitForCommand("AT+DNS?", kModemLimitMs),
             "waited for the second modem's read");
    const QString a = first.portName();
    const QString b = second.portName();
    QVERIFY(type("SN-B\n  \nSN-\x1b]0;x\a\nSN-A\nSN-A\n"));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta SN-B → %1 (nº 1, a mais antiga").arg(a), 1,
                          kModemLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta SN-A → %1 (nº 2, a mais antiga").arg(b), 1,
                          kModemLimitMs));
    QVERIFY(waitForOutput(
        QStringLiteral("etiqueta recusada (\"SN-A\"): já é a etiqueta da ligação nº 2 (%1)").arg(b),
        1, kModemLimitMs));
    QVERIFY2(m_out.contains(QStringLiteral("etiqueta recusada (\"SN-\\x1b]0;x\\x07\"): tem um "
                                           "caractere que não se imprime")),
             qPrintable(m_out));
    QVERIFY2(!m_out.contains(QChar(0x1b)) && !m_out.contains(QChar(0x07)), qPrintable(m_out));
    QVERIFY(type("1=SN-A\n2 = SN-B\n"));
    QVERIFY(waitForOutput(
        QStringLiteral("etiqueta corrigida: %1 (nº 1) agora é SN-A (era SN-B); %2 (nº 2) fica sem "
                       "etiqueta\n")
            .arg(a, b),
        1, kModemLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta corrigida: %1 (nº 2) agora é SN-B\n").arg(b), 1,
                          kModemLimitMs));
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 2, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_out.contains(a + QStringLiteral(": gravado e conferido (")) &&
                 m_out.contains(QStringLiteral("); etiqueta SN-A\n")) &&
                 m_out.contains(QStringLiteral("); etiqueta SN-B\n")),
             qPrintable(m_out));
    for (const QString &line : m_out.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral(": gravado e conferido (")))
            QVERIFY2(line.startsWith(a) == line.endsWith(QStringLiteral("etiqueta SN-A")),
                     qPrintable(line));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 2);
    for (const QJsonObject &record : records)
        QCOMPARE(record.value(QStringLiteral("label")).toString(),
                 record.value(QStringLiteral("port")).toString() == a ? QStringLiteral("SN-A")
                                                                     : QStringLiteral("SN-B"));
    QVERIFY(OfKind(trailLines(), QStringLiteral("label")).isEmpty());
}

// --require-label: a modem written with no label given (standard input
// closed at once, which is no error) fails as "sem etiqueta", though it
// holds the profile; the bench ends with 8 and audit finds it by its
// result.
void TestWatch::labelRequired()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch({QStringLiteral("--require-label")});
    m_process->closeWriteChannel();
    QVERIFY(waitForOutput(QStringLiteral(": falhou: sem etiqueta (o modem ficou gravado e "
                                         "conferido; leia a etiqueta e ligue-o de novo)"),
                          1, kModemLimitMs));
    QCOMPARE(interrupt(), 8);
    QVERIFY2(m_err.contains(QStringLiteral(", etiqueta obrigatória (Ctrl+C encerra)")),
             qPrintable(m_err));
    QVERIFY2(m_out.contains(QStringLiteral("total: 1 ligação: 0 gravados, 0 já com o perfil, 1 "
                                           "falhou")),
             qPrintable(m_out));
    for (const QString &key : simsettings::Keys())
        QCOMPARE(Held(sim.settings(), key), kWritten.value(key));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value(QStringLiteral("result")).toString(), QStringLiteral("no_label"));
    QCOMPARE(records[0].value(QStringLiteral("error")).toString(), QStringLiteral("sem etiqueta"));
    QCOMPARE(records[0].value(QStringLiteral("outcome")).toString(), QStringLiteral("fail"));
    QVERIFY(records[0].value(QStringLiteral("label")).isNull());
    QCOMPARE(records[0].value(QStringLiteral("settings")).toArray().size(), 7);

    QProcess audit;
    audit.start(QStringLiteral(CORVELLA_CLI_BIN),
                {QStringLiteral("audit"), m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl")),
                 QStringLiteral("--result"), QStringLiteral("no_label")});
    QVERIFY2(audit.waitForFinished(kEndLimitMs), "audit did not end");
    const QString table = QString::fromUtf8(audit.readAllStandardOutput());
    QVERIFY2(table.contains(QStringLiteral("sem etiqueta")) &&
                 table.contains(QStringLiteral("1 ligação: 0 gravados, 0 já com o perfil, 1 falhou")),
             qPrintable(table));
}

// A unit's third attempt: an earlier bench's trail holds one finished
// attachment that got the label UNIT-7 by a label line after its end; the
// unit plugged in twice more with its label, the second verdict says it is
// the third attempt, the finished lines count 2 and 3, and audit finds all
// three by the label, the earlier one through its label line.
void TestWatch::thirdAttemptShown()
{
    QVERIFY(QDir().mkpath(QFileInfo(trailPath()).path()));
    const QString earlier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto id = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    QFile file(trailPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(
                   "{\"started\":\"2026-12-30T10:00:00.000Z\",\"ended\":\"2026-12-30T10:00:20.000Z\","
                   "\"port\":\"/dev/ttyUSB9\",\"result\":\"ok\",\"exit_code\":0,\"schema\":3,"
                   "\"id\":\"%1\",\"record\":\"finished\",\"attachment\":\"%2\",\"outcome\":"
                   "\"pass\",\"label\":null,\"attempt\":null}\n"
                   "{\"id\":\"%3\",\"record\":\"label\",\"attachment\":\"%2\",\"label\":"
                   "\"UNIT-7\",\"at\":\"2026-12-30T10:01:00.000Z\",\"station\":\"b\",\"operator\":"
                   "null,\"schema\":3}\n")
                   .arg(id(), earlier, id())
                   .toUtf8());
    file.close();
    startWatch();
    QVERIFY(type("UNIT-7\n"));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta UNIT-7 espera o próximo modem"), 1,
                          kEndLimitMs));
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    sim.stop();
    QVERIFY(waitForOutput(QStringLiteral("modem retirado"), 1, kModemLimitMs));
    QVERIFY(type("UNIT-7\n"));
    QVERIFY(waitForOutput(QStringLiteral("etiqueta UNIT-7 espera o próximo modem"), 2,
                          kEndLimitMs));
    QVERIFY(sim.start());
    QVERIFY(waitForOutput(QStringLiteral("já estava com o perfil"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    QVERIFY2(m_out.contains(QStringLiteral("); etiqueta UNIT-7, 2ª tentativa\n")),
             qPrintable(m_out));
    QVERIFY2(m_out.contains(QStringLiteral("; etiqueta UNIT-7, 3ª tentativa\n")),
             qPrintable(m_out));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1].value(QStringLiteral("attempt")), QJsonValue(2));
    QCOMPARE(records[2].value(QStringLiteral("attempt")), QJsonValue(3));

    QProcess audit;
    audit.start(QStringLiteral(CORVELLA_CLI_BIN),
                {QStringLiteral("audit"), trailPath(), QStringLiteral("--label"),
                 QStringLiteral("UNIT-7")});
    QVERIFY2(audit.waitForFinished(kEndLimitMs), "audit did not end");
    const QString table = QString::fromUtf8(audit.readAllStandardOutput());
    QVERIFY2(table.contains(QStringLiteral("UNIT-7 (3ª)")) &&
                 table.contains(QStringLiteral("3 ligações: 2 gravados, 1 já com o perfil")),
             qPrintable(table));
}

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
