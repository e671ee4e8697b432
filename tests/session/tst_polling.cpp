// The presence poll and the reopen of a lost port, a session's ticks driven
// by an 800 ms timer as the window's are, against simulated modems on
// pseudo-terminals.

#include "modemsimulator.h"
#include "rules/commandset.h"
#include "sessionfixture.h"
#include "waits.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{

// Generous: what the session does within a few ticks of 800 ms.

QString Waiting(const QString &name)
{
    return QStringLiteral("Aguardando equipamento na porta ") + name + QStringLiteral(".");
}

qsizetype PollsReceived(const ModemSimulator &sim)
{
    return sim.receivedCommands().count(QByteArray(cmd::Config));
}

// Answers the report with silence on the polls whose number (from 1) is
// listed, and normally otherwise; counts every poll it sees.
struct PollScript {
    std::atomic<int> polls{0};
    QList<int> silentPolls;
    bool silentFromNowOn = false;

    ModemSimulator::Responder responder()
    {
        return [this](const QByteArray &command) -> std::optional<ModemSimulator::Reply> {
            if (command != cmd::Config)
                return std::nullopt;
            const int number = ++polls;
            if (silentFromNowOn || silentPolls.contains(number))
                return ModemSimulator::Reply{};
            return std::nullopt;
        };
    }
};

// Records, for every time the watched control is switched off, how many
// polls the modem had seen and whether a poll was under way.
class DisableWatcher
{
public:
    struct Event {
        int polls;
        bool polling;
    };

    DisableWatcher(const QString &watched, SessionHost &host, const std::atomic<int> *polls)
        : m_form(host.form)
    {
        const ModemSession &session = host.session;
        m_form.onEnabledChange = [this, watched, &session, polls](const QString &control,
                                                                  bool enabled) {
            if (control == watched && !enabled)
                disabled.append({polls ? polls->load() : 0, session.state().bPolling});
        };
    }
    ~DisableWatcher() { m_form.onEnabledChange = nullptr; }
    DisableWatcher(const DisableWatcher &) = delete;
    DisableWatcher &operator=(const DisableWatcher &) = delete;

    QList<Event> disabled;

private:
    WatchedForm &m_form;
};

// A port that announces three bytes more than arrive, as a driver might when
// a device goes quiet in the middle of a reply, once cutShort is set. No live
// peer on a pseudo-terminal can do that, so this one case uses a stand-in.
class CutShortPort : public SerialPort
{
public:
    explicit CutShortPort(const std::atomic<bool> &cutShort) : m_cutShort(cutShort) {}
    int waitingData() override
    {
        const int real = SerialPort::waitingData();
        return real > 0 && m_cutShort ? real + 3 : real;
    }

private:
    const std::atomic<bool> &m_cutShort;
};

} // namespace

class TestPolling : public QObject
{
    Q_OBJECT

private slots:
    void replyJudgement_data();
    void replyJudgement();
    void everyThirdMissDisablesConfiguration();
    void recognitionResetsMissCount();
    void vanishedPortIsReopenedAtEveryTick();
    void tickInsideLatePollIsSkipped();
    void cutShortReplyIsLoggedWithoutAMiss();
    void portWorkDuringPollWaitsForIt_data();
    void portWorkDuringPollWaitsForIt();
};

enum class Status { Unchanged, Waiting, Connected };
Q_DECLARE_METATYPE(Status)

void TestPolling::replyJudgement_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: the modem's own report
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("receiveEnabled");

    QTest::newRow("report with banner") << QByteArray() << Status::Connected << true;
    // An acknowledgement is passed over, banner or not.
    QTest::newRow("banner with OK ending")
        << QByteArray("CONFIGURACOES\r\nOK\r\n") << Status::Unchanged << false;
    QTest::newRow("banner in lower case")
        << QByteArray("\r\nconfiguracoes\r\nDNS: 0\r\n\r\n>") << Status::Waiting << false;
    QTest::newRow("banner with accent")
        << QByteArray("\r\nCONFIGURA\xc7\xd5\x45S\r\n\r\n>") << Status::Waiting << false;
    QTest::newRow("banner after a zero byte")
        << (QByteArray("\r\n") + '\0' + "CONFIGURACOES\r\n\r\n>") << Status::Connected << true;
}

void TestPolling::replyJudgement()
{
    QFETCH(QByteArray, reply);
    QFETCH(Status, status);
    QFETCH(bool, receiveEnabled);

    ModemSimulator sim;
    if (!reply.isEmpty())
        sim.setResponder(ModemSimulator::ReplyAlways(cmd::Config, {{0, reply}}));
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto host = ShowSession({name});
    const ModemSession &session = host->session;
    const WatchedForm &form = host->form;

    // Judged at the first tick: once the modem's first command is seen and
    // the port is free again, the poll that sent it has judged its reply.
    QTRY_VERIFY_WITH_TIMEOUT(PollsReceived(sim) >= 1 && session.isPortFree(), waits::kEventMs);
    QVERIFY(!session.state().bPolling);

    const QString expected = status == Status::Connected ? Connected(name)
                             : status == Status::Waiting
                                 ? Waiting(name)
                                 : QStringLiteral("Conectando a Porta ") + name;
    QCOMPARE(form.statusText(), expected);
    QCOMPARE(form.isEnabled("btnReceberConf"), receiveEnabled);
    QCOMPARE(form.logText(), QString());
    QVERIFY(session.state().bPortOpen);
    if (status == Status::Unchanged)
        QCOMPARE(session.state().nPollMisses, 0);
}

void TestPolling::everyThirdMissDisablesConfiguration()
{
    ModemSimulator sim;
    PollScript script;
    sim.setResponder(script.responder());
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto host = ShowSession({name});
    const ModemSession &session = host->session;
    WatchedForm &form = host->form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);

    // As if the configuration had been read; then the modem goes silent.
    form.SetConfigControlsEnabled(true);
    DisableWatcher watcher("btnEnviarConf", *host, &script.polls);
    const int recognised = script.polls;
    script.silentFromNowOn = true;

    QTRY_COMPARE_WITH_TIMEOUT(session.state().nPollMisses, 1, waits::kEventMs);
    QCOMPARE(form.statusText(), Waiting(name));
    QVERIFY(form.isEnabled("btnEnviarConf"));

    QTRY_COMPARE_WITH_TIMEOUT(watcher.disabled.size(), 1, waits::kEventMs);
    QCOMPARE(watcher.disabled.at(0).polls - recognised, 3);
    QCOMPARE(session.state().nPollMisses, 0);
    QVERIFY(!form.isEnabled("edtServidor"));
    QVERIFY(!form.isEnabled("btnReceberConf"));

    // Still silent: off again at the sixth miss.
    form.SetConfigControlsEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(watcher.disabled.size(), 2, waits::kEventMs);
    QCOMPARE(watcher.disabled.at(1).polls - recognised, 6);
    QCOMPARE(form.statusText(), Waiting(name));
    QCOMPARE(form.logText(), QString());
    QVERIFY(session.state().bPortOpen);
}

void TestPolling::recognitionResetsMissCount()
{
    ModemSimulator sim;
    PollScript script;
    script.silentPolls = {1, 2, 4, 5};
    sim.setResponder(script.responder());
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto host = ShowSession({name});
    const ModemSession &session = host->session;
    WatchedForm &form = host->form;
    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen, waits::kEventMs);
    form.SetConfigControlsEnabled(true);
    DisableWatcher watcher("btnEnviarConf", *host, &script.polls);

    // Two misses, a recognition, two more misses, a recognition.
    QTRY_VERIFY_WITH_TIMEOUT(script.polls >= 6 && !session.state().bPolling, 3 * waits::kEventMs);
    QVERIFY(watcher.disabled.isEmpty());
    QVERIFY(form.isEnabled("btnEnviarConf"));
    QCOMPARE(form.statusText(), Connected(name));
}

void TestPolling::vanishedPortIsReopenedAtEveryTick()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModemSimulator sim(dir.filePath(QStringLiteral("ttyModem")));
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto host = ShowSession({name});
    const ModemSession &session = host->session;
    WatchedForm &form = host->form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);

    // Unplugged: the poll notices and gives the port up.
    sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(
        form.logText(), QStringLiteral("Erro ao comunicar com a Porta ") + name, waits::kEventMs);
    QVERIFY(!session.state().bPolling);

    // Every tick tries again, repeating the messages: wiped, they come back.
    const QString missing = QStringLiteral("Porta ") + name + QStringLiteral(" não encontrada!");
    const QString error = QStringLiteral("Erro 2: No such file or directory");
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            form.SetLogText(QString());
        QTRY_COMPARE_WITH_TIMEOUT(form.logText(), error, waits::kEventMs);
        QCOMPARE(form.statusText(), missing);
        QVERIFY(!session.state().bPortOpen);
    }

    // Plugged in again under the same name.
    sim.clearReceivedCommands();
    QVERIFY(sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen, waits::kEventMs);
    QCOMPARE(form.logText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);
    QVERIFY(form.isEnabled("btnReceberConf"));
}

// Holds the thread for a while inside a poll's own waits, as a slow machine
// might, so that ticks fall due while the poll is under way.
void TestPolling::tickInsideLatePollIsSkipped()
{
    ModemSimulator sim;
    sim.setReplyDelay(150);
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto host = ShowSession({name});
    const ModemSession &session = host->session;
    QTRY_VERIFY_WITH_TIMEOUT(session.state().bPortOpen, waits::kEventMs);

    int held = 0;
    bool heldThisPoll = false;
    QTimer stall;
    stall.setInterval(5);
    connect(&stall, &QTimer::timeout, this, [&] {
        if (!session.state().bPolling) {
            heldThisPoll = false;
            return;
        }
        if (heldThisPoll || held >= 3)
            return;
        heldThisPoll = true;
        ++held;
        QThread::msleep(1000);
    });
    stall.start();

    QTRY_VERIFY_WITH_TIMEOUT(held >= 3 && !session.state().bPolling, 3 * waits::kEventMs);
    stall.stop();
    QTRY_VERIFY_WITH_TIMEOUT(PollsReceived(sim) >= 4, waits::kEventMs);

    // Had a tick started a second poll inside a held one, its characters
    // would have mixed with the first one's command.
    const QList<QByteArray> commands = sim.receivedCommands();
    for (const QByteArray &command : commands)
        QCOMPARE(command, QByteArray(cmd::Config));
    QTRY_COMPARE_WITH_TIMEOUT(host->form.statusText(), Connected(name), waits::kEventMs);
    QCOMPARE(host->form.logText(), QString());
}

void TestPolling::portWorkDuringPollWaitsForIt_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("refresh") << true;
    QTest::newRow("port change") << false;
}

// The operator acts while a poll is sending its command: the port is
// replaced only once the poll has ended.
void TestPolling::portWorkDuringPollWaitsForIt()
{
    QFETCH(bool, refresh);

    ModemSimulator first;
    ModemSimulator added;
    QVERIFY(first.start());
    QVERIFY(added.start());
    // A refresh finds the new port listed first; a port change steps to it.
    auto names = std::make_shared<QStringList>(
        refresh ? QStringList{first.portName()} : QStringList{first.portName(), added.portName()});
    SessionHost host([names] { return *names; });
    host.show();
    const ModemSession &session = host.session;
    WatchedForm &form = host.form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(first.portName()), waits::kEventMs);
    form.SetConfigControlsEnabled(true);
    DisableWatcher watcher("btnEnviarConf", host, nullptr);
    QList<bool> listChangedWhilePolling;
    form.onPortNames = [&] { listChangedWhilePolling.append(session.state().bPolling); };
    *names = QStringList{added.portName(), first.portName()};

    bool acted = false;
    QTimer operatorActs;
    operatorActs.setInterval(5);
    connect(&operatorActs, &QTimer::timeout, this, [&] {
        if (acted || !session.state().bPolling)
            return;
        acted = true;
        if (refresh) {
            QVERIFY(host.press("btnAtualizar"));
        } else {
            QVERIFY(form.isEnabled("cbxPortas"));
            host.pickPort(form.selectedPortIndex() + 1);
            // The list is handed back only when the change is done.
            QVERIFY(!form.isEnabled("cbxPortas"));
            QVERIFY(!form.isEnabled("btnAtualizar"));
        }
    });
    operatorActs.start();

    QTRY_VERIFY_WITH_TIMEOUT(acted && session.state().bPortOpen && !session.state().bBusy &&
                                 form.isEnabled("btnAtualizar") && form.isEnabled("cbxPortas") &&
                                 form.SelectedPortName() == added.portName(),
                             waits::kEventMs);
    operatorActs.stop();
    // The configuration went off, and the refresh rebuilt the list, only
    // after the poll had ended.
    QCOMPARE(watcher.disabled.size(), 1);
    QVERIFY(!watcher.disabled.at(0).polling);
    if (refresh) {
        QVERIFY(!listChangedWhilePolling.isEmpty());
        QVERIFY(!listChangedWhilePolling.contains(true));
    }

    // The poll's command went out whole on the old port, and the new port is
    // polled as usual.
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(added.portName()), waits::kEventMs);
    const QList<QByteArray> commands = first.receivedCommands();
    QVERIFY(!commands.isEmpty());
    for (const QByteArray &command : commands)
        QCOMPARE(command, QByteArray(cmd::Config));
    for (const QByteArray &command : added.receivedCommands())
        QCOMPARE(command, QByteArray(cmd::Config));
    form.onPortNames = nullptr;
}

void TestPolling::cutShortReplyIsLoggedWithoutAMiss()
{
    ModemSimulator sim;
    PollScript script;
    sim.setResponder(script.responder());
    QVERIFY(sim.start());
    const QString name = sim.portName();
    std::atomic<bool> cutShort{false};
    auto host = std::make_unique<SessionHost>([name] { return QStringList{name}; });
    host->session.setPortFactory([&cutShort] { return std::make_unique<CutShortPort>(cutShort); });
    host->show();
    const ModemSession &session = host->session;
    const WatchedForm &form = host->form;
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);

    // Two misses, then a reply announced longer than it arrives.
    script.silentFromNowOn = true;
    QTRY_COMPARE_WITH_TIMEOUT(session.state().nPollMisses, 2, waits::kEventMs);
    script.silentFromNowOn = false;
    cutShort = true;

    // The reader gives up only after all of its passes.
    QTRY_COMPARE_WITH_TIMEOUT(
        form.logText(),
        QStringLiteral("Resposta do aparelho em ") + name + QStringLiteral(" inválido!"), 30000);
    QVERIFY(!session.replyComplete());
    QCOMPARE(session.state().nPollMisses, 2);
    QVERIFY(session.state().bPortOpen);
    QVERIFY(!session.state().bPolling);
    QCOMPARE(form.statusText(), Waiting(name));
    // The port, which reads cutShort, goes before it.
    host.reset();
}

QTEST_GUILESS_MAIN(TestPolling)
#include "tst_polling.moc"
