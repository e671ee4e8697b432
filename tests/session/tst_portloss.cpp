// The port vanishing at every moment of a session: idle, inside a poll, and
// inside each step of a read, a send and a reset. Whatever error Qt makes of
// the hang-up, the poll and the sequence end within a bounded time with
// their own messages, the port is opened again at every tick, and once the
// device is back under its name the modem is recognised again.

#include "modemsimulator.h"
#include "rules/commandset.h"
#include "rules/settings.h"
#include "sessionfixture.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{

// A read or a send runs its steps for up to fifteen seconds before the one
// the row loses the port in.

using settings::Setting;

enum class Moment { Idle, InsideAPoll, ReadStep, SendStep, ResetStep };

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(settings::Setting)

class TestPortLoss : public QObject
{
    Q_OBJECT

private slots:
    void portVanishes_data();
    void portVanishes();
};

void TestPortLoss::portVanishes_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<Setting>("setting");

    QTest::newRow("idle") << Moment::Idle << Setting::Dns;
    QTest::newRow("inside a poll") << Moment::InsideAPoll << Setting::Dns;
    for (const Setting setting : settings::All()) {
        const QByteArray key = settings::Define(setting).key;
        QTest::newRow("read, " + key) << Moment::ReadStep << setting;
        QTest::newRow("send, " + key) << Moment::SendStep << setting;
    }
    QTest::newRow("reset") << Moment::ResetStep << Setting::Dns;
}

void TestPortLoss::portVanishes()
{
    QFETCH(Moment, moment);
    QFETCH(Setting, setting);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A link name, so that the device comes back under it.
    ModemSimulator sim(dir.filePath(QStringLiteral("ttyUSB0")));
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto host = ShowSession({name});
    ModemSession &session = host->session;
    WatchedForm &form = host->form;
    QVERIFY(host->waitForRecognition());

    // Send and reset are offered once the modem has been read.
    if (moment == Moment::SendStep || moment == Moment::ResetStep) {
        QVERIFY(host->press(QStringLiteral("btnReceberConf")));
        QTRY_COMPARE_WITH_TIMEOUT(form.logText(),
                                  QStringLiteral("Configurações recebidas com sucesso!"),
                                  waits::kSequenceMs);
        QTRY_VERIFY_WITH_TIMEOUT(session.isPortFree(), waits::kEventMs);
    }

    // The command the line drops on, once it has come whole.
    QByteArray dropOn;
    QString button;
    switch (moment) {
    case Moment::Idle:
        break;
    case Moment::InsideAPoll:
        dropOn = cmd::Config;
        break;
    case Moment::ReadStep:
        dropOn = settings::Define(setting).query;
        button = QStringLiteral("btnReceberConf");
        break;
    case Moment::SendStep:
        dropOn = settings::Define(setting).write;
        button = QStringLiteral("btnEnviarConf");
        break;
    case Moment::ResetStep:
        dropOn = cmd::Clear;
        button = QStringLiteral("btnResetar");
        break;
    }

    // What the sequence showed as it ended.
    std::optional<Outcome> ended;
    QString labelAtEnd;
    QObject::connect(&session, &ModemSession::finished, &session, [&](const Outcome &outcome) {
        if (outcome.operation == Operation::Receive || outcome.operation == Operation::Send ||
            outcome.operation == Operation::Reset) {
            ended = outcome;
            labelAtEnd = form.logText();
        }
    });

    auto dropped = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer sinceDrop;
    if (moment == Moment::Idle) {
        QTRY_VERIFY_WITH_TIMEOUT(session.isPortFree(), waits::kEventMs);
        sim.stop();
        sinceDrop.start();
    } else {
        sim.setResponder(
            [dropOn, dropped](const QByteArray &command) -> std::optional<ModemSimulator::Reply> {
                if (*dropped || !command.startsWith(dropOn))
                    return std::nullopt;
                *dropped = true;
                return ModemSimulator::Reply{{0, {}, true}};
            });
        if (!button.isEmpty())
            QVERIFY(host->press(button));
        QTRY_VERIFY_WITH_TIMEOUT(dropped->load(), waits::kSequenceMs);
        sinceDrop.start();
    }

    const QString missing = QStringLiteral("Porta ") + name + QStringLiteral(" não encontrada!");
    if (button.isEmpty()) {
        // The poll notices and gives the port up; every tick then tries it
        // again.
        QTRY_COMPARE_WITH_TIMEOUT(form.logText(),
                                  QStringLiteral("Erro ao comunicar com a Porta ") + name,
                                  waits::kEventMs);
        qInfo("the poll gave the port up %lld ms after it vanished",
              static_cast<long long>(sinceDrop.elapsed()));
    } else {
        // The sequence ends at the step the port was lost in, with that
        // step's own lines.
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), waits::kEventMs);
        qInfo("the sequence ended %lld ms after the port vanished",
              static_cast<long long>(sinceDrop.elapsed()));
        QCOMPARE(ended->result, Outcome::Result::PortLost);
        const settings::Definition &definition = settings::Define(setting);
        QString errorLine;
        QString failure;
        if (moment == Moment::ReadStep) {
            QCOMPARE(ended->setting, std::optional<Setting>(setting));
            errorLine = QString::fromUtf16(definition.receiveErrorLine);
            failure = QString::fromUtf16(definition.receiveFailure);
        } else if (moment == Moment::SendStep) {
            QCOMPARE(ended->setting, std::optional<Setting>(setting));
            errorLine = QString::fromUtf16(definition.sendErrorLine);
            failure = QString::fromUtf16(definition.sendFailure);
        } else {
            errorLine = QStringLiteral("Erro ao resetar as configurações!");
            failure =
                QStringLiteral("Falha ao resetar as configurações de fábrica. Tente novamente");
        }
        QVERIFY2(form.logLines().contains(errorLine), qPrintable(form.logLines().join(u'\n')));
        QCOMPARE(labelAtEnd, failure);
        QVERIFY(!form.logLines().contains(ModemSession::Separator()) ||
                form.logLines().lastIndexOf(ModemSession::Separator()) <
                    form.logLines().lastIndexOf(errorLine));
    }
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), missing, waits::kEventMs);
    QVERIFY(!session.state().bPortOpen);
    QVERIFY(!session.state().bBusy);

    // Back under the same name: opened at the next tick and recognised.
    sim.setResponder({});
    QVERIFY(sim.start());
    QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), Connected(name), waits::kEventMs);
    QVERIFY(form.isEnabled(QStringLiteral("btnReceberConf")));
}

QTEST_GUILESS_MAIN(TestPortLoss)
#include "tst_portloss.moc"
