#include "cli/portjob.h"

#include "cli/modemtext.h"
#include "cli/portlock.h"
#include "rules/commandset.h"
#include "session/memoryform.h"

#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>

namespace cli
{

namespace
{

// The window's presence timer.
constexpr int kPollIntervalMs = 800;
// How soon a job that could not end yet tries again.
constexpr int kEndRetryMs = 50;
// Before each sequence the line must have been quiet this long: the end of
// a configuration report, or a reply that came after its transaction had
// counted it, is dropped instead of being taken for the next reply. A modem
// that keeps talking is cut off after the limit; the read-back still
// cannot be fooled by it, since it compares whole values.
constexpr int kQuietMs = 500;
constexpr int kSettleLimitMs = 3000;

// The read and the send take the settings one by one.
int StepCount()
{
    return int(AllSettings().size());
}

// What the operator can do about a port that is missing, gone or taken;
// each system has its own usual culprits.
#ifdef Q_OS_WIN
const QString kMissingHint = QStringLiteral(
    "veja as portas com \"corvella-cli ports\" ou no Gerenciador de Dispositivos, em "
    "Portas (COM e LPT); um adaptador USB recém-ligado pode ter recebido outro número COM");
const QString kLostHint = QStringLiteral(
    "o adaptador USB foi desligado ou o driver o perdeu; ligue-o de novo e confira o número "
    "COM no Gerenciador de Dispositivos");
const QString kInUseHint = QStringLiteral(
    "outro programa está com a porta aberta (um terminal serial, outra cópia do corvella); "
    "feche-o e tente de novo");
#else
const QString kLostHint = QStringLiteral(
    "um adaptador USB que some logo após ser ligado pode ter sido tomado pelo brltty: "
    "sudo apt-get remove brltty, e ligue o adaptador de novo");
const QString kMissingHint =
    QStringLiteral("veja as portas com \"corvella-cli ports\"; ") + kLostHint;
const QString kInUseHint = QStringLiteral("outro programa a abriu; o ModemManager costuma tomar "
                                          "adaptadores recém-ligados: sudo systemctl stop "
                                          "ModemManager");
#endif

const QString kAnotherProgramHint =
    QStringLiteral("outro programa pode estar com a porta aberta e tomando as respostas do modem "
                   "(um terminal serial, o ModemManager): feche-o e tente de novo");

// "a porta está aberta também por picocom (PID 4242)", or empty when the
// system shows no other process with the device open.
QString OthersWithThePort(const QString &device)
{
    QStringList others;
    for (const PortHolder &holder : OpenedBy(device))
        others << HolderName(holder);
    if (others.isEmpty())
        return QString();
    return QStringLiteral("a porta está aberta também por ") + others.join(QStringLiteral(", "));
}

QString PhaseText(int phase)
{
    static const char16_t *const texts[] = {
        u"abrindo a porta",
        u"aguardando o modem",
        u"lendo os valores atuais",
        u"enviando",
        u"conferindo",
        u"lendo",
        u"restaurando a configuração de fábrica",
    };
    return QString::fromUtf16(texts[phase]);
}

// A reply as it can be shown on one line.
QString ShownReply(const QString &reply)
{
    QString shown = EscapeControls(cmd::TrimControls(reply));
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return shown;
}

QString SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
#ifdef SIGHUP
    case SIGHUP:
        return QStringLiteral("SIGHUP");
#endif
    default:
        return QStringLiteral("sinal ") + QString::number(signalNumber);
    }
}

QString KeyList(const QList<Setting> &settings)
{
    QStringList keys;
    for (const Setting setting : settings)
        keys << SettingKey(setting);
    return keys.join(QStringLiteral(", "));
}

JobOutcome Failure(int exitCode, const QString &error, const QString &hint = {})
{
    JobOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.error = error;
    outcome.hint = hint;
    return outcome;
}

} // namespace

PortJob::PortJob(JobRequest request)
    : m_request(std::move(request)), m_home(QThread::currentThread())
{
}

PortJob::~PortJob() = default;

void PortJob::start()
{
    m_clock.start();
    m_form = std::make_unique<MemoryForm>();
    const QString port = m_request.port;
    m_session = std::make_unique<ModemSession>(*m_form, [port] { return QStringList{port}; });
    m_form->attach(m_session.get());

    // A value read or written is taken at once, inside the sequence: a
    // refusal must stop the send before its next command.
    connect(m_session.get(), &ModemSession::settingRead, this, &PortJob::onSettingRead,
            Qt::DirectConnection);
    connect(m_session.get(), &ModemSession::settingWritten, this, &PortJob::onSettingWritten,
            Qt::DirectConnection);
    // The session signals its end from inside its handlers, while it still
    // holds the port: the job takes the next step only once the handler has
    // returned.
    connect(m_session.get(), &ModemSession::finished, this, [this](const Outcome &outcome) {
        QMetaObject::invokeMethod(
            this, [this, outcome] { onFinished(outcome); }, Qt::QueuedConnection);
    });
    connect(m_session.get(), &ModemSession::recognised, this, [this] {
        QMetaObject::invokeMethod(this, &PortJob::onRecognised, Qt::QueuedConnection);
    });

    m_pollTimer = std::make_unique<QTimer>();
    m_pollTimer->setInterval(kPollIntervalMs);
    connect(m_pollTimer.get(), &QTimer::timeout, this, [this] {
        callSession([this] { m_session->tmrConexaoTimer(); });
        if (m_session && m_session->reply().nReplyLen > 0)
            m_heardWhileWaiting = true;
    });
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(m_request.timeoutMs);
    connect(m_deadline.get(), &QTimer::timeout, this, &PortJob::onDeadline);

    enterPhase(Phase::Opening);
    if (std::optional<JobOutcome> held = heldByAnother()) {
        finish(*held);
        return;
    }
    callSession([this] {
        m_session->FormShow();
        m_session->WMStartLink();
    });
}

void PortJob::callSession(const std::function<void()> &call)
{
    if (m_ended)
        return;
    ++m_depth;
    call();
    --m_depth;
}

void PortJob::enterPhase(Phase phase)
{
    m_phase = phase;
    m_step = 0;
    m_read.clear();
    const bool stepped = reading() || phase == Phase::Sending;
    emit progress(PhaseText(int(phase)), 0, stepped ? StepCount() : 0);
}

bool PortJob::reading() const
{
    return m_phase == Phase::ReadingCurrent || m_phase == Phase::ReadingBack ||
           m_phase == Phase::Reading;
}

void PortJob::onSettingRead(Setting setting, const QString &reply)
{
    if (!reading() || m_step >= StepCount())
        return;
    // The form shows the window's fixed-width piece; the whole value is in
    // the reply.
    if (IsRefusal(reply) && m_readRefusal.isEmpty())
        m_readRefusal = SettingCaption(setting) + QStringLiteral(" (resposta \"") +
                        ShownReply(reply) + QStringLiteral("\")");
    m_read.insert(setting, WholeValue(setting, reply));
    stepDone();
}

void PortJob::onSettingWritten(Setting setting, const QString &reply)
{
    if (m_phase != Phase::Sending || m_step >= StepCount())
        return;
    // The send counts any "OK" as an acknowledgement, "ERROR NOK" too; the
    // job stops it there instead.
    if (IsRefusal(reply)) {
        m_sendState.insert(setting, SettingReport::Sent::Refused);
        m_sendFailure =
            Failure(Refused, QStringLiteral("o modem recusou: ") + SettingCaption(setting) +
                                 QStringLiteral(" (resposta \"") + ShownReply(reply) +
                                 QStringLiteral("\")"));
        m_session->requestStop();
    } else {
        m_sendState.insert(setting, SettingReport::Sent::Acknowledged);
    }
    stepDone();
}

void PortJob::stepDone()
{
    ++m_step;
    emit progress(PhaseText(int(m_phase)), m_step, StepCount());
}

void PortJob::onFinished(const Outcome &outcome)
{
    if (m_ending)
        return;
    using Operation = ModemSession::Operation;
    switch (outcome.operation) {
    case Operation::StartLink:
        if (!outcome.succeeded()) {
            finish(openFailure());
            return;
        }
        enterPhase(Phase::Waiting);
        m_pollTimer->start();
        m_deadline->start();
        return;
    case Operation::Receive:
        if (!outcome.succeeded()) {
            if (m_phase == Phase::ReadingBack) {
                finish(writeVerdict(sequenceFailure(outcome)));
                return;
            }
            finish(sequenceFailure(outcome));
            return;
        }
        afterRead();
        return;
    case Operation::Send:
        onSendEnded(outcome);
        return;
    case Operation::Reset:
        if (!outcome.succeeded()) {
            finish(sequenceFailure(outcome));
            return;
        }
        // The reset's one command: "ERROR NOK" holds an "OK" too.
        if (IsRefusal(outcome.reply)) {
            finish(Failure(Refused, QStringLiteral("o modem recusou a restauração (resposta \"") +
                                        ShownReply(outcome.reply) + QStringLiteral("\")")));
            return;
        }
        finish(Failure(Success, QString()));
        return;
    case Operation::PortChange:
    case Operation::Refresh:
    case Operation::Poll:
    case Operation::None:
        return;
    }
}

void PortJob::onSendEnded(const Outcome &outcome)
{
    if (outcome.succeeded() && !m_sendFailure) {
        settle();
        read(Phase::ReadingBack);
        return;
    }
    if (!m_sendFailure) {
        // Stopped on request: after the last acknowledged setting, before
        // the next command. Otherwise the failed step's command went out.
        if (outcome.result == Outcome::Result::Stopped) {
            m_sendFailure = interrupted();
        } else {
            m_sendFailure = sequenceFailure(outcome);
            if (outcome.setting)
                m_sendState.insert(*outcome.setting, m_sendFailure->exitCode == Refused
                                                         ? SettingReport::Sent::Refused
                                                         : SettingReport::Sent::NoAnswer);
        }
    }
    if (!anyCommandSent()) {
        finish(*m_sendFailure);
        return;
    }
    // What the modem holds now is read back while the port is still there.
    const PortFailure port = m_session->lastPortFailure();
    if (!port.open || port.deviceLost) {
        finish(writeVerdict(sequenceFailure(outcome)));
        return;
    }
    settle();
    read(Phase::ReadingBack);
}

void PortJob::interrupt(int signalNumber)
{
    int none = 0;
    if (!m_signal.compare_exchange_strong(none, signalNumber))
        return;
    // Runs on the job's thread, inside a wait of the session if need be.
    QMetaObject::invokeMethod(this, &PortJob::onInterrupted, Qt::QueuedConnection);
}

void PortJob::onInterrupted()
{
    if (m_ending || m_ended)
        return;
    m_stoppedDuring = currentActivity();
    switch (m_phase) {
    case Phase::Opening:
    case Phase::Waiting:
        // Nothing was sent but polls; a poll under way is finished first.
        finish(interrupted());
        return;
    case Phase::Sending:
        m_session->requestStop();
        return;
    case Phase::ReadingCurrent:
    case Phase::Reading:
    case Phase::ReadingBack:
    case Phase::Resetting:
        // A read ends by itself within seconds and a reset is one command:
        // each is left to finish and decides from there.
        return;
    }
}

void PortJob::onRecognised()
{
    if (m_ending || m_phase != Phase::Waiting)
        return;
    // From here on the job's own sequences are the only talk on the port.
    m_pollTimer->stop();
    m_deadline->stop();
    if (isInterrupted()) {
        finish(interrupted());
        return;
    }
    settle();
    beginTask();
}

void PortJob::onDeadline()
{
    if (m_ending || m_phase != Phase::Waiting)
        return;
    m_pollTimer->stop();
    // A port that went away while we waited, and cannot be opened again, is
    // no silent modem.
    if (!m_session->state().bPortOpen && m_session->lastPortFailure().code > 0) {
        finish(openFailure());
        return;
    }
    finish(silenceAtDeadline());
}

JobOutcome PortJob::silenceAtDeadline() const
{
    const QString waited = QStringLiteral("o modem não se apresentou em ") +
                           QString::number(m_request.timeoutMs / 1000.0) + QStringLiteral(" s");
    QString another = kAnotherProgramHint;
    const QString others = OthersWithThePort(m_request.port);
    if (!others.isEmpty())
        another += QStringLiteral("; ") + others;
    // The port's own complaint says more than any guess.
    const PortFailure port = m_session->lastPortFailure();
    if (port.code != 0 && port.code != SerialPort::ErrTimeout &&
        port.code != SerialPort::ErrPortNotOpen)
        return Failure(NoAnswer,
                       waited + QStringLiteral(" (a porta deu erro: erro do sistema ") +
                           QString::number(port.code) + QStringLiteral(": ") + port.text +
                           QStringLiteral(")"),
                       another);
    // Bytes came, never the whole report: someone else is reading too.
    if (m_heardWhileWaiting)
        return Failure(
            NoAnswer,
            waited + QStringLiteral(" (chegaram respostas incompletas, nenhuma com o relatório "
                                    "de configuração)"),
            another);
    return Failure(NoAnswer, waited + QStringLiteral(" (nenhum relatório de configuração)"),
                   QStringLiteral("confira o cabo, a alimentação do modem e se esta é a porta "
                                  "dele; --timeout dá mais tempo; ") +
                       another);
}

JobOutcome PortJob::interrupted() const
{
    return Failure(InterruptedBase + m_signal.load(), QStringLiteral("interrompido (") +
                                                          SignalName(m_signal.load()) +
                                                          QStringLiteral(")"));
}

void PortJob::settle()
{
    callSession([this] { m_session->discardLateInput(kQuietMs, kSettleLimitMs); });
}

void PortJob::beginTask()
{
    switch (m_request.task) {
    case Task::Read:
        read(Phase::Reading);
        return;
    case Task::Reset:
        enterPhase(Phase::Resetting);
        callSession([this] { m_session->btnResetarClick(); });
        return;
    case Task::Write: {
        const CheckedSettings checked = CheckSettings(m_request.given);
        if (isInterrupted()) {
            finish(interrupted());
            return;
        }
        if (checked.values.size() == StepCount())
            send(checked.values);
        else
            read(Phase::ReadingCurrent);
        return;
    }
    }
}

void PortJob::read(Phase phase)
{
    m_readRefusal.clear();
    enterPhase(phase);
    callSession([this] { m_session->btnReceberConfClick(); });
}

void PortJob::afterRead()
{
    if (!m_readRefusal.isEmpty()) {
        const QString error = QStringLiteral("o modem recusou: ") + m_readRefusal;
        finish(m_phase == Phase::ReadingBack ? writeVerdict(Failure(Refused, error))
                                             : Failure(Refused, error));
        return;
    }
    // Before anything was written an interruption ends the job here.
    if (isInterrupted() && (m_phase == Phase::Reading || m_phase == Phase::ReadingCurrent)) {
        finish(interrupted());
        return;
    }
    switch (m_phase) {
    case Phase::Reading: {
        JobOutcome outcome = Failure(Success, QString());
        outcome.settings = m_read;
        finish(outcome);
        return;
    }
    case Phase::ReadingCurrent: {
        // The settings not given keep the modem's values; those must pass
        // the same checks, or the send would stop half-way at one of them.
        const CheckedSettings checked = CheckSettings(m_request.given, m_read);
        if (!checked.errors.isEmpty()) {
            JobOutcome outcome = Failure(InvalidValue, checked.errors.first(), refusedValueHint());
            outcome.details = checked.errors;
            finish(outcome);
            return;
        }
        settle();
        send(checked.values);
        return;
    }
    case Phase::ReadingBack:
        finish(writeVerdict(std::nullopt));
        return;
    case Phase::Opening:
    case Phase::Waiting:
    case Phase::Sending:
    case Phase::Resetting:
        finish(Failure(Unexpected, QStringLiteral("leitura fora de hora")));
        return;
    }
}

void PortJob::send(const WireSettings &settings)
{
    if (isInterrupted()) {
        finish(interrupted());
        return;
    }
    m_sent = settings;
    m_sendState.clear();
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        m_sendState.insert(it.key(), SettingReport::Sent::NotSent);
    // Written as a read would show them; each write runs the field's own
    // check, and the send runs the exit checks once more.
    callSession([this, &settings] {
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            m_session->showValue(it.key(), it.value());
    });
    enterPhase(Phase::Sending);
    callSession([this] { m_session->btnEnviarConfClick(); });
}

bool PortJob::anyCommandSent() const
{
    for (const SettingReport::Sent sent : m_sendState)
        if (sent != SettingReport::Sent::NotSent)
            return true;
    return false;
}

QList<SettingReport> PortJob::settingReport() const
{
    QList<SettingReport> report;
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
        SettingReport line;
        line.setting = it.key();
        line.profile = it.value();
        if (m_read.contains(it.key()))
            line.modem = m_read.value(it.key());
        line.sent = m_sendState.value(it.key(), SettingReport::Sent::NotSent);
        report << line;
    }
    return report;
}

JobOutcome PortJob::writeVerdict(const std::optional<JobOutcome> &readFailure) const
{
    const QList<SettingReport> report = settingReport();
    QList<Setting> held;
    QList<Setting> other;
    QList<Setting> unknown;
    bool writtenHeld = false;
    for (const SettingReport &line : report) {
        if (!line.modem)
            unknown << line.setting;
        else if (line.holdsProfile())
            held << line.setting;
        else
            other << line.setting;
        if (line.holdsProfile() && line.sent != SettingReport::Sent::NotSent)
            writtenHeld = true;
    }

    JobOutcome outcome;
    if (held.size() == report.size()) {
        // Whatever went wrong on the way, the modem holds the profile: a
        // late acknowledgement, say, of a value it did store.
        outcome = Failure(Success, QString());
        if (m_sendFailure)
            outcome.details << QStringLiteral("o modem ficou com todo o perfil, embora: ") +
                                   m_sendFailure->error;
    } else if (m_sendFailure && writtenHeld) {
        QStringList parts;
        if (!held.isEmpty())
            parts << QStringLiteral("com o valor do perfil: ") + KeyList(held);
        if (!other.isEmpty())
            parts << QStringLiteral("com outro valor: ") + KeyList(other);
        if (!unknown.isEmpty())
            parts << QStringLiteral("não lido: ") + KeyList(unknown);
        outcome = Failure(PartialWrite,
                          QStringLiteral("gravado em parte (") + m_sendFailure->error +
                              QStringLiteral("); ") + parts.join(QStringLiteral("; ")),
                          QStringLiteral("o modem ficou com parte do perfil; grave de novo "
                                         "para completá-lo"));
        outcome.causeCode = m_sendFailure->exitCode;
    } else if (m_sendFailure) {
        outcome = *m_sendFailure;
    } else if (!other.isEmpty()) {
        outcome = Failure(Mismatch,
                          QStringLiteral("o modem aceitou mas não ficou com: ") + KeyList(other));
    } else {
        // Every setting acknowledged, the read-back cut short.
        outcome =
            readFailure ? *readFailure : Failure(Unexpected, QStringLiteral("leitura incompleta"));
    }
    if (outcome.exitCode != Success && readFailure && !unknown.isEmpty() &&
        readFailure->error != outcome.error)
        outcome.details << QStringLiteral("leitura de volta: ") + readFailure->error;
    // A stopped write has its table; a completed one names what differs.
    for (const SettingReport &line : report)
        if (!m_sendFailure && line.modem && !line.holdsProfile())
            outcome.details << SettingCaption(line.setting) + QStringLiteral(" (") +
                                   SettingKey(line.setting) + QStringLiteral("): gravado \"") +
                                   EscapeControls(line.profile) + QStringLiteral("\", lido \"") +
                                   EscapeControls(*line.modem) + QStringLiteral("\"");
    outcome.settings = m_sent;
    outcome.report = report;
    return outcome;
}

std::optional<JobOutcome> PortJob::heldByAnother() const
{
    const std::optional<PortHolder> holder = FindPortHolder(m_request.port);
    if (!holder)
        return std::nullopt;
    return Failure(PortUnavailable,
                   QStringLiteral("porta ") + m_request.typed + QStringLiteral(" em uso por ") +
                       HolderName(*holder) + QStringLiteral(" (") + holder->lock +
                       QStringLiteral(")"),
                   QStringLiteral("feche o outro programa (um terminal serial como picocom ou "
                                  "minicom, o ModemManager) e tente de novo"));
}

JobOutcome PortJob::openFailure() const
{
    const PortFailure port = m_session->lastPortFailure();
    const QString name = m_request.typed;
    const int code = port.code;
    // The system's own words, introduced as what they are.
    const QString detail = QStringLiteral("erro do sistema ") + QString::number(code) +
                           QStringLiteral(": ") + port.text;
    const OpenFailure::Kind kind = port.kind;

    if (kind == OpenFailure::Kind::Missing) {
        // Say where it was looked for: a name relative to the working
        // directory is easily taken for one under /dev.
        const QString where = name == m_request.port
                                  ? QString()
                                  : QStringLiteral("procurada em ") + m_request.port +
                                        QStringLiteral(", a partir da pasta atual; ");
        return Failure(PortUnavailable,
                       QStringLiteral("porta ") + name + QStringLiteral(" não encontrada (") +
                           where + detail + QStringLiteral(")"),
                       kMissingHint);
    }
    if (kind == OpenFailure::Kind::InUse) {
        // Exclusive mode or a lock taken just now: the holder is named when
        // the system tells it.
        const std::optional<PortHolder> holder = FindPortHolder(m_request.port);
        return Failure(PortUnavailable,
                       QStringLiteral("porta ") + name + QStringLiteral(" em uso") +
                           (holder ? QStringLiteral(" por ") + HolderName(*holder) : QString()) +
                           QStringLiteral(" (") + detail + QStringLiteral(")"),
                       kInUseHint);
    }
#ifndef Q_OS_WIN
    if (code == EACCES || code == EPERM)
        return Failure(PortUnavailable,
                       QStringLiteral("sem permissão para abrir a porta ") + name +
                           QStringLiteral(" (") + detail + QStringLiteral(")"),
                       QStringLiteral("entre no grupo dialout: sudo usermod -aG dialout $USER, "
                                      "depois saia da sessão e entre de novo"));
    // A file, a folder or a device that is no terminal (/dev/null).
    if (code == ENOTTY || code == EISDIR)
        return Failure(PortUnavailable,
                       name + QStringLiteral(" não é uma porta serial (") + detail +
                           QStringLiteral(")"),
                       QStringLiteral("veja as portas com \"corvella-cli ports\""));
#endif
    return Failure(PortUnavailable, QStringLiteral("a porta ") + name +
                                        QStringLiteral(" não pôde ser aberta (") + detail +
                                        QStringLiteral(")"));
}

QString PortJob::currentActivity() const
{
    QString text = PhaseText(int(m_phase));
    const int steps = StepCount();
    if (reading() || m_phase == Phase::Sending)
        text += QStringLiteral(" ") + QString::number(qMin(m_step + 1, steps)) +
                QStringLiteral("/") + QString::number(steps) + QStringLiteral(" (") +
                SettingKey(AllSettings().at(qMin(m_step, steps - 1))) + QStringLiteral(")");
    return text;
}

QString PortJob::refusedValueHint() const
{
    // A server name for a modem whose DNS is off: the name is right, the DNS
    // choice is what is missing.
    const GivenSettings &given = m_request.given;
    if (given.contains(Setting::Server) && !given.contains(Setting::Dns) &&
        m_read.value(Setting::Dns) == u"0") {
        GivenSettings withDns = given;
        withDns.insert(Setting::Dns, QStringLiteral("on"));
        if (CheckSettings(withDns, m_read).values.contains(Setting::Server))
            return QStringLiteral("o modem está com o DNS desativado, e assim o servidor "
                                  "só pode ser um endereço IP; para um nome, ative o DNS "
                                  "junto: --set dns=on");
    }
    return QStringLiteral("o valor atual do modem não passa na conferência: dê um valor "
                          "para essa configuração com --set");
}

JobOutcome PortJob::sequenceFailure(const Outcome &outcome) const
{
    if (outcome.result == Outcome::Result::PortLost || m_session->lastPortFailure().deviceLost)
        return Failure(PortUnavailable, QStringLiteral("a porta sumiu durante a operação"),
                       kLostHint);

    const QString reason = outcome.failureText;
    if (outcome.result == Outcome::Result::NoAnswer) {
        // A reply that never came may have been taken by another reader of
        // the port; where the system shows one, say so.
        const QString others = OthersWithThePort(m_request.port);
        return Failure(NoAnswer, QStringLiteral("o modem não respondeu: ") + reason,
                       others.isEmpty() ? QString()
                                        : kAnotherProgramHint + QStringLiteral("; ") + others);
    }
    // Refused, or a value that could not be taken, with the reply where a
    // command went out.
    const QString reply = ShownReply(outcome.reply);
    return Failure(Refused, QStringLiteral("o modem recusou: ") + reason +
                                (reply.isEmpty() ? QString()
                                                 : QStringLiteral(" (resposta \"") + reply +
                                                       QStringLiteral("\")")));
}

void PortJob::finish(JobOutcome outcome)
{
    if (m_ending)
        return;
    m_ending = true;
    m_pollTimer->stop();
    m_deadline->stop();
    // A read's values or a write's settings stay with the outcome.
    if (outcome.settings.isEmpty())
        outcome.settings = m_request.task == Task::Write ? m_sent : m_read;
    outcome.stoppedDuring = m_stoppedDuring;
    m_outcome = std::move(outcome);
    end();
}

void PortJob::end()
{
    if (m_ended)
        return;
    // Still inside a session call (a tick's transaction, say): the session
    // must outlive it.
    if (m_depth > 0 || !m_session->portOwner().isFree()) {
        QTimer::singleShot(kEndRetryMs, this, &PortJob::end);
        return;
    }
    m_ended = true;
    m_pollTimer.reset();
    m_deadline.reset();
    m_session->FormClose();
    m_session.reset();
    m_form.reset();
    m_outcome.durationMs = m_clock.elapsed();
    // Back to the thread that made the job, which reads the outcome and
    // deletes it once this thread has ended.
    moveToThread(m_home);
    emit done();
}

} // namespace cli
