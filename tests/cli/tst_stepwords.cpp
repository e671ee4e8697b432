// The command line's words for a failed step come from the session's typed
// outcome alone: they are the tool's own, and rewording what the window
// shows leaves them as they are.

#include "provisioning/stepwords.h"
#include "modemsimulator.h"
#include "rules/commandset.h"
#include "session/memoryform.h"
#include "session/modemsession.h"
#include "waits.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using settings::Setting;
using Result = Outcome::Result;

namespace
{

// A window whose labels say everything in other words.
class RewordingForm : public MemoryForm
{
public:
    // An empty text goes through without the prefix, so that clearing the log still leaves it
    // empty.
    void SetLogText(const QString &text) override
    {
        MemoryForm::SetLogText(text.isEmpty() ? text : QStringLiteral("Outras palavras: ") + text);
    }
    void AppendLog(const QString &line) override
    {
        MemoryForm::AppendLog(QStringLiteral("Outras palavras: ") + line);
    }
};

} // namespace

// The first two tests build outcomes by hand and need no modem. The last one takes its outcome
// from a real session against a simulated modem, to show that the tool's words stay the same when
// the form shows others.
class TestStepWords : public QObject
{
    Q_OBJECT

private slots:
    void failedStep_data();
    void failedStep();
    void sameWordsAsTheWindowShowsToday();
    void windowRewordedToolUnchanged();
};

void TestStepWords::failedStep_data()
{
    // The enums travel as int, which needs no metatype declaration; failedStep casts them back.
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("setting"); // -1: none
    QTest::addColumn<QString>("words");
    const auto row = [](const char *name, Operation op, Result result, int setting,
                        const QString &words) {
        QTest::newRow(name) << int(op) << int(result) << setting << words;
    };
    // clang-format off
    row("read unanswered", Operation::Receive, Result::NoAnswer, int(Setting::Port), "Falha ao receber Porta. Tente novamente");
    row("read refused", Operation::Receive, Result::Refused, int(Setting::Confirmation), "Falha ao receber status de Confirmar conexão. Tente novamente");
    // A value that could not be taken reads like a refusal when receiving: for a read, the words
    // depend on the setting and not on the result.
    row("read value not taken", Operation::Receive, Result::InvalidValue, int(Setting::Operator), "Falha ao receber Operadora. Tente novamente");
    row("write refused", Operation::Send, Result::Refused, int(Setting::Server), "Falha ao enviar Servidor. Tente noavmente");
    row("write unanswered", Operation::Send, Result::NoAnswer, int(Setting::Dns), "Falha ao enviar DNS. Tente novamente");
    // For a write, InvalidValue does change the words: Servidor and the idle check below have a
    // sentence of their own, while the signal falls back to the general one asking to try again.
    row("write invalid address", Operation::Send, Result::InvalidValue, int(Setting::Server), "Falha ao enviar Servidor: IP Inválido!");
    row("write unformatted idle", Operation::Send, Result::InvalidValue, int(Setting::Idle), "Erro de formatação da Checagem de conexão!");
    row("write invalid signal", Operation::Send, Result::InvalidValue, int(Setting::Signal), "Falha ao enviar Qualidade mínima do sinal. Tente novamente");
    // A reset concerns no single setting, so its words come from the operation alone.
    row("reset refused", Operation::Reset, Result::Refused, -1, "Falha ao resetar as configurações de fábrica. Tente novamente");
    row("read", Operation::Receive, Result::Success, -1, "");
    row("write stopped", Operation::Send, Result::Stopped, -1, "");
    // A link that never opened is a failure but not a failed step, so it gives no words, like a
    // success or a stop.
    row("open failed", Operation::StartLink, Result::NotOpened, -1, "");
    // clang-format on
}

void TestStepWords::failedStep()
{
    QFETCH(int, operation);
    QFETCH(int, result);
    QFETCH(int, setting);
    QFETCH(QString, words);
    // Each row carries the same ERROR reply, even those that were unanswered or succeeded, so the
    // expected words cannot come from the reply. A setting of -1 becomes nullopt, as Setting has
    // no value for none.
    const Outcome outcome =
        Outcome::Of(Operation(operation), Result(result),
                    setting < 0 ? std::nullopt : std::optional<Setting>(Setting(setting)),
                    QStringLiteral("ERROR\r\n"));
    QCOMPARE(cli::FailedStepText(outcome), words);
}

// The tool's reports read as they did when they quoted the window's label.
void TestStepWords::sameWordsAsTheWindowShowsToday()
{
    // Goes through the settings' own list, so that a setting added there is checked here without a
    // new row.
    for (const Setting setting : settings::All()) {
        const settings::Definition &d = settings::Define(setting);
        QCOMPARE(cli::FailedStepText(Outcome::Of(Operation::Receive, Result::Refused, setting)),
                 QString::fromUtf16(d.receiveFailure));
        QCOMPARE(cli::FailedStepText(Outcome::Of(Operation::Send, Result::Refused, setting)),
                 QString::fromUtf16(d.sendFailure));
    }
}

// A read refused at its port query: the window says so in its words, the
// tool in its own, which do not change with the window's.
void TestStepWords::windowRewordedToolUnchanged()
{
    ModemSimulator sim;
    sim.setResponder(
        ModemSimulator::ReplyAlways("AT+PORT?", ModemSimulator::Reply{{0, "ERROR\r\n"}}));
    QVERIFY(sim.start());
    RewordingForm form;
    const QString name = sim.portName();
    // The session holds on to the form, so the form is declared first and destroyed last; attach()
    // can only follow once the session exists.
    ModemSession session(form, [name] { return QStringList{name}; });
    form.attach(&session);
    QTimer poll;
    poll.setInterval(800);
    // The test supplies the poll ticks itself. They fire while the waits below run the event loop,
    // and without them the session would not get its pollTick calls.
    connect(&poll, &QTimer::timeout, &session, &ModemSession::pollTick);
    session.show();
    session.start();
    poll.start();
    QTRY_VERIFY_WITH_TIMEOUT(form.isEnabled(ModemForm::Control::Receive), 10000);

    // Set up after the link is ready and before the read starts, so that the first signal it
    // catches is the end of this read.
    QSignalSpy finished(&session, &ModemSession::finished);
    session.read();
    QVERIFY2(finished.wait(waits::kSequenceMs), "the read's end");
    const Outcome outcome = finished.first().first().value<Outcome>();

    // The whole log is compared, so it must hold this one line with a single prefix: proof that
    // the rewording took effect before the tool's words are checked.
    QCOMPARE(form.logText(),
             QStringLiteral("Outras palavras: Falha ao receber Porta. Tente novamente"));
    QCOMPARE(cli::FailedStepText(outcome),
             QStringLiteral("Falha ao receber Porta. Tente novamente"));
}

QTEST_GUILESS_MAIN(TestStepWords)
#include "tst_stepwords.moc"
