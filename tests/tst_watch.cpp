// corvella-cli watch as a technician runs it at a bench: the real program
// against simulated modems that come and go on link paths, its trail read
// back afterwards.

#include "modemsimulator.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <vector>

namespace
{

using Reply = ModemSimulator::Reply;

// A write of seven settings with the modem's pauses takes about 15 s; on a
// busy machine several times that.
constexpr int kModemLimitMs = 90000;
constexpr int kEndLimitMs = 60000;

const char kProfile[] = R"({"dns": true, "server": "modem.example.org", "port": 8080,
                            "operator": 3, "confirmation": true, "idle": 30, "signal": 20})";

bool IsWriteCommand(const QByteArray &command)
{
    return command.startsWith("AT+") && command.contains('=');
}

// Answers the first command that starts with prefix as the modem would,
// then hangs up, as a modem unplugged once it has answered; later commands
// get the built-in answers.
ModemSimulator::Responder HangsUpAfter(ModemSimulator &sim, const QByteArray &prefix)
{
    return [&sim, prefix, done = std::make_shared<std::atomic<bool>>(false)](
               const QByteArray &command) -> std::optional<Reply> {
        if (!command.startsWith(prefix) || done->exchange(true))
            return std::nullopt;
        return Reply{{0, sim.builtinReply(command), true}};
    };
}

// The profile's values as the modem holds them once written, by key.
const QMap<QString, QByteArray> kWritten{{"dns", "1"},          {"server", "modem.example.org"},
                                         {"port", "08080"},     {"operator", "3"},
                                         {"confirmation", "H"}, {"idle", "30"},
                                         {"signal", "20"}};

QByteArray Held(const ModemSimulator::Settings &settings, const QString &key)
{
    const QMap<QString, QByteArray> held{
        {"dns", settings.dns},       {"server", settings.serv},       {"port", settings.port},
        {"operator", settings.oper}, {"confirmation", settings.inic}, {"idle", settings.oc},
        {"signal", settings.sinal}};
    return held.value(key);
}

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
    void modemGoneWithoutThePortVanishing();
    void modemSwappedAsItsWriteEnds();
    void modemUnpluggedWhileFirstRead();
    void twoPortsAtOnce();
    void portThatIsNoModem();
    void interruptedMidWrite();
    void writeCutShort_data();
    void writeCutShort();
    void killedMidWriteAndRestarted();
    void simulatorProgramComesAndGoes();
    void usageErrors_data();
    void usageErrors();

private:
    ModemSimulator &addSimulator(const QString &name);
    // Starts the watcher on the pattern for this test's modems.
    void startWatch(const QStringList &extra = {});
    // Waits until standard output has held text count times.
    bool waitForOutput(const QString &text, int count, int limitMs);
    // Asks the watcher to end with SIGINT and returns its exit code.
    int interrupt();
    QList<QJsonObject> auditRecords();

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
    auto sim = std::make_unique<ModemSimulator>(m_dir->filePath(name));
    [&] { QVERIFY(sim->start()); }();
    m_sims.push_back(std::move(sim));
    return *m_sims.back();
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
    QDeadlineTimer deadline(limitMs);
    while (m_out.count(text) < count) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
            break;
        m_process->waitForReadyRead(200);
        m_out += QString::fromUtf8(m_process->readAllStandardOutput());
        m_err += QString::fromUtf8(m_process->readAllStandardError());
    }
    if (m_out.count(text) >= count)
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

QList<QJsonObject> TestWatch::auditRecords()
{
    QFile file(m_dir->filePath(QStringLiteral("trilha/auditoria.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Every line whole: each ends with its new line and is one object.
    [&] { QVERIFY2(bytes.isEmpty() || bytes.endsWith('\n'), bytes.constData()); }();
    QList<QJsonObject> records;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        [&] { QVERIFY2(document.isObject(), line.constData()); }();
        records << document.object();
    }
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

// Ctrl+C in the middle of a write: the command under way is finished, the
// modem read back, its line in the trail says what it holds per setting, and
// the bench ends with the partial-write code.
void TestWatch::interruptedMidWrite()
{
    ModemSimulator &sim = addSimulator(QStringLiteral("modem-a"));
    startWatch();
    QDeadlineTimer deadline(kModemLimitMs);
    while (!sim.receivedCommands().contains("AT+PORT=08080") && !deadline.hasExpired())
        sim.waitForCommand("AT+PORT=08080", 200);
    QVERIFY2(sim.receivedCommands().contains("AT+PORT=08080"),
             "waited for the modem to be sent its port");
    QCOMPARE(interrupt(), 8);
    QVERIFY2(m_out.contains(QStringLiteral("1 falhou")), qPrintable(m_out));
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].value(QStringLiteral("result")).toString(),
             QStringLiteral("partial_write"));
    QCOMPARE(records[0].value(QStringLiteral("exit_code")).toInt(), 8);
    const QJsonArray settings = records[0].value(QStringLiteral("settings")).toArray();
    QCOMPARE(settings.size(), 7);
    // What the report says each setting holds is what the modem holds.
    const ModemSimulator::Settings held = sim.settings();
    for (const QJsonValue &value : settings) {
        const QJsonObject line = value.toObject();
        if (line.value(QStringLiteral("key")).toString() == QStringLiteral("server"))
            QCOMPARE(line.value(QStringLiteral("modem")).toString(),
                     QString::fromLatin1(held.serv));
        if (line.value(QStringLiteral("key")).toString() == QStringLiteral("signal"))
            QCOMPARE(line.value(QStringLiteral("modem")).toString(),
                     QString::fromLatin1(held.sinal));
    }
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

// A watcher killed outright in the middle of a write: nothing of that
// attachment reaches the trail (no torn line after the earlier ones), and
// the watcher started again takes the modem still plugged in as a new
// attachment and writes what it lacks.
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
    // A real adapter is free again once the killed watcher's last handle on
    // it is gone; the simulated one is told so.
    first.programGone();

    m_out.clear();
    startWatch();
    QVERIFY(waitForOutput(QStringLiteral("gravado e conferido"), 1, kModemLimitMs));
    QCOMPARE(interrupt(), 0);
    const QList<QJsonObject> records = auditRecords();
    QCOMPARE(records.size(), 2);
    // The second attachment found the modem as the killed write left it.
    QCOMPARE(records[1].value(QStringLiteral("before")).toObject().value(QStringLiteral("port")),
             QJsonValue(8080));
    QCOMPARE(records[1].value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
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

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_watch.moc"
