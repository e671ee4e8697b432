// Never two conversations on the port at once: a button pressed while
// another sequence still talks to the modem (its success line already shown,
// its closing report still to come or being written) waits its turn and then
// runs whole. Driven through the real window against the simulated modem,
// which records every command it receives.

#include "modemsimulator.h"
#include "rules/commandset.h"
#include "shell/uPrincipal.h"
#include "waits.h"
#include "windowprobe.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{

enum class Sequence { Read, Send, Reset };

struct SequenceTexts {
    const char *button;
    QString success;
};

SequenceTexts TextsOf(Sequence s)
{
    switch (s) {
    case Sequence::Read:
        return {"btnReceberConf", QStringLiteral("Configurações recebidas com sucesso!")};
    case Sequence::Send:
        return {"btnEnviarConf", QStringLiteral("Configurações enviadas com sucesso!")};
    case Sequence::Reset:
        return {"btnResetar", QStringLiteral("Resetado com sucesso!")};
    }
    return {};
}

// The first command a sequence sends.
QByteArray FirstCommandOf(Sequence s)
{
    switch (s) {
    case Sequence::Read:
        return "AT+DNS?";
    case Sequence::Send:
        return "AT+DNS=0";
    case Sequence::Reset:
        return cmd::Clear;
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Sequence)

class TestPortOwner : public QObject
{
    Q_OBJECT

private slots:
    void pressDuringClosingSteps_data();
    void pressDuringClosingSteps();
};

void TestPortOwner::pressDuringClosingSteps_data()
{
    QTest::addColumn<Sequence>("running");
    QTest::addColumn<Sequence>("pressed");
    // Milliseconds after the running sequence's success line: 0 is the
    // moment it appears; 560 falls while the read's or send's closing
    // report is being written, 300 in the reset's last pause.
    QTest::addColumn<int>("delayMs");

    const struct {
        Sequence s;
        const char *name;
    } all[] = {{Sequence::Read, "read"}, {Sequence::Send, "send"}, {Sequence::Reset, "reset"}};
    for (const auto &running : all)
        for (const auto &pressed : all)
            for (const int delay : {0, running.s == Sequence::Reset ? 300 : 560})
                QTest::addRow("%s, then %s at +%d ms", running.name, pressed.name, delay)
                    << running.s << pressed.s << delay;
}

void TestPortOwner::pressDuringClosingSteps()
{
    QFETCH(Sequence, running);
    QFETCH(Sequence, pressed);
    QFETCH(int, delayMs);

    ModemSimulator sim;
    QVERIFY(sim.start());
    const QString name = sim.portName();
    auto w = ShowWindow({name});
    QTRY_VERIFY_WITH_TIMEOUT(IsEnabled(*w, "btnReceberConf"), waits::kSequenceMs);
    const WindowProbe ui(w);
    // As after a read: every control on, and fields the send accepts.
    w->SetConfigControlsEnabled(true);
    w->SetActionButtonsEnabled(true);
    ui.edtServidor()->setText(QStringLiteral("10.0.0.1"));
    ui.edtPorta()->setText(QStringLiteral("01234"));
    ui.cbxOperadora()->setCurrentIndex(2);
    ui.rbHabilitado()->setChecked(true);
    ui.edtOcioso()->setText(QStringLiteral("20"));
    ui.edtSinal()->setText(QStringLiteral("15"));
    sim.clearReceivedCommands();

    const SequenceTexts first = TextsOf(running);
    const SequenceTexts second = TextsOf(pressed);
    QPlainTextEdit *log = ui.memoComandos();
    const auto lastLine = [log] { return log->document()->lastBlock().text(); };

    // The press comes from inside the running sequence's own waits, as an
    // operator's click would. A button the running sequence keeps off is
    // pressed through its handler all the same: the session alone must
    // keep the two apart.
    const int linesBefore = log->blockCount();
    bool pressedDuring = false;
    auto *watch = new QTimer(w.get());
    watch->setInterval(2);
    QObject::connect(watch, &QTimer::timeout, w.get(), [&, watch] {
        // The success line is followed at once by the separator.
        if (!log->toPlainText().split(QLatin1Char('\n')).mid(linesBefore).contains(first.success))
            return;
        watch->stop();
        QTimer::singleShot(delayMs, w.get(), [&] {
            pressedDuring = w->session().state().bBusy;
            auto *button = ui.control<QPushButton>(second.button);
            if (button->isEnabled())
                QTest::mouseClick(button, Qt::LeftButton);
            else if (pressed == Sequence::Read)
                w->session().read();
            else if (pressed == Sequence::Send)
                w->session().writeValues();
            else
                w->session().restoreFactoryValues();
        });
    });
    watch->start();
    QTest::mouseClick(ui.control<QPushButton>(first.button), Qt::LeftButton);

    // Both run to their ends, the pressed one after the running one.
    const auto successLines = [&] {
        const QStringList lines = log->toPlainText().split(QLatin1Char('\n')).mid(linesBefore - 1);
        return QStringList(lines).filter(
            QRegularExpression(QStringLiteral("^(%1|%2)$")
                                   .arg(QRegularExpression::escape(first.success),
                                        QRegularExpression::escape(second.success))));
    };
    QTRY_COMPARE_WITH_TIMEOUT(successLines().size(), 2, waits::kSequenceMs);
    QVERIFY(pressedDuring);
    QTRY_VERIFY_WITH_TIMEOUT(!w->session().state().bBusy && w->session().isPortFree() &&
                                 lastLine() == ModemSession::Separator(),
                             waits::kSequenceMs);
    QCOMPARE(successLines(), QStringList({first.success, second.success}));

    // Every command reached the modem whole, and the running sequence's
    // closing report came before the pressed sequence's first command.
    const QList<QByteArray> received = sim.receivedCommands();
    static const QRegularExpression whole(
        QStringLiteral("^AT\\+(DNS|SERV|PORT|OPER|INIC|OC|SINAL)([=?].*)?$|^AT\\+CLEAR$|"
                       "^AT\\+CONFIG\\?$"));
    for (const QByteArray &command : received)
        QVERIFY2(whole.match(QString::fromLatin1(command)).hasMatch(), command.constData());
    const qsizetype secondStart = received.lastIndexOf(FirstCommandOf(pressed));
    QVERIFY(secondStart > 0);
    if (running != Sequence::Reset)
        QCOMPARE(received.at(secondStart - 1), QByteArray(cmd::Config));
}

QTEST_MAIN(TestPortOwner)
#include "tst_portowner.moc"
