#include "cli/portjob.h"

#include "rules/commandset.h"
#include "session/memoryform.h"

#include <QThread>
#include <QTimer>
#include <cerrno>

namespace cli
{

namespace
{

// The window's presence timer.
constexpr int kPollIntervalMs = 800;
// How soon a job that could not end yet tries again.
constexpr int kEndRetryMs = 50;

// What the read sequence logs before each value and what the send sequence
// logs after each setting it wrote, in the sequences' order: the job follows
// the sequences by their log lines, as an operator follows the window's.
const char16_t *const kReadPrefixes[] = {
    u"DNS recebido: ",
    u"Servidor recebido: ",
    u"Porta recebida: ",
    u"Operadora recebida: ",
    u"Confirmar conexão recebida: ",
    u"Checagem de conexão recebida: ",
    u"Qualidade mínima do sinal recebida: ",
};
const char16_t *const kSendLines[] = {
    u"DNS enviado com sucesso!",
    u"Servidor enviado com sucesso!",
    u"Porta enviada com sucesso!",
    u"Operadora enviada com sucesso!",
    u"Confirmar conexão enviada com sucesso!",
    u"Checagem de conexão enviada com sucesso!",
    u"Qualidade mínima do sinal enviado com sucesso!",
};
constexpr int kSteps = 7;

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
    QString shown = cmd::TrimControls(reply);
    for (QChar &c : shown)
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return shown;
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
    m_form->onLogLine = [this](const QString &line) { onLogLine(line); };

    // The session signals from inside its handlers, while it still holds the
    // port: the job takes the next step only once the handler has returned.
    connect(m_session.get(), &ModemSession::finished, this,
            [this](ModemSession::Operation op, bool success) {
                QMetaObject::invokeMethod(
                    this, [this, op, success] { onFinished(op, success); }, Qt::QueuedConnection);
            });
    connect(m_session.get(), &ModemSession::recognised, this, [this] {
        QMetaObject::invokeMethod(this, &PortJob::onRecognised, Qt::QueuedConnection);
    });

    m_pollTimer = std::make_unique<QTimer>();
    m_pollTimer->setInterval(kPollIntervalMs);
    connect(m_pollTimer.get(), &QTimer::timeout, this,
            [this] { callSession([this] { m_session->tmrConexaoTimer(); }); });
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(m_request.timeoutMs);
    connect(m_deadline.get(), &QTimer::timeout, this, &PortJob::onDeadline);

    enterPhase(Phase::Opening);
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
    const bool stepped = phase == Phase::ReadingCurrent || phase == Phase::Sending ||
                         phase == Phase::ReadingBack || phase == Phase::Reading;
    emit progress(PhaseText(int(phase)), 0, stepped ? kSteps : 0);
}

void PortJob::onLogLine(const QString &line)
{
    if (m_step >= kSteps)
        return;
    switch (m_phase) {
    case Phase::ReadingCurrent:
    case Phase::ReadingBack:
    case Phase::Reading: {
        const QString prefix = QString::fromUtf16(kReadPrefixes[m_step]);
        if (!line.startsWith(prefix))
            return;
        m_read.insert(AllSettings().at(m_step), line.mid(prefix.size()));
        break;
    }
    case Phase::Sending:
        if (line != QString::fromUtf16(kSendLines[m_step]))
            return;
        break;
    case Phase::Opening:
    case Phase::Waiting:
    case Phase::Resetting:
        return;
    }
    ++m_step;
    emit progress(PhaseText(int(m_phase)), m_step, kSteps);
}

void PortJob::onFinished(ModemSession::Operation op, bool success)
{
    if (m_ending)
        return;
    using Operation = ModemSession::Operation;
    switch (op) {
    case Operation::StartLink:
        if (!success) {
            finish(openFailure());
            return;
        }
        enterPhase(Phase::Waiting);
        m_pollTimer->start();
        m_deadline->start();
        return;
    case Operation::Receive:
        if (!success) {
            finish(sequenceFailure());
            return;
        }
        afterRead();
        return;
    case Operation::Send:
        if (!success) {
            finish(sequenceFailure());
            return;
        }
        read(Phase::ReadingBack);
        return;
    case Operation::Reset:
        if (!success) {
            finish(sequenceFailure());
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

void PortJob::onRecognised()
{
    if (m_ending || m_phase != Phase::Waiting)
        return;
    // From here on the job's own sequences are the only talk on the port.
    m_pollTimer->stop();
    m_deadline->stop();
    beginTask();
}

void PortJob::onDeadline()
{
    if (m_ending || m_phase != Phase::Waiting)
        return;
    m_pollTimer->stop();
    // A port that went away while we waited, and cannot be opened again, is
    // no silent modem.
    const SerialPort *port = m_session->port();
    if (!m_session->state().bPortOpen && port && port->lastError() > 0) {
        finish(openFailure());
        return;
    }
    finish(Failure(NoAnswer,
                   QStringLiteral("o modem não se apresentou em ") +
                       QString::number(m_request.timeoutMs / 1000.0) +
                       QStringLiteral(" s (nenhum relatório de configuração)"),
                   QStringLiteral("confira o cabo, a alimentação do modem e se esta é a porta "
                                  "dele; --timeout dá mais tempo")));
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
        if (checked.values.size() == kSteps)
            send(checked.values);
        else
            read(Phase::ReadingCurrent);
        return;
    }
    }
}

void PortJob::read(Phase phase)
{
    enterPhase(phase);
    callSession([this] { m_session->btnReceberConfClick(); });
}

void PortJob::afterRead()
{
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
            JobOutcome outcome =
                Failure(InvalidValue, checked.errors.first(),
                        QStringLiteral("dê um valor para essa configuração com --set"));
            outcome.details = checked.errors;
            finish(outcome);
            return;
        }
        send(checked.values);
        return;
    }
    case Phase::ReadingBack:
        finish(comparison());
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
    m_sent = settings;
    // Written as an operator would fill the window in; each write runs the
    // field's own check, and the send runs the exit checks once more.
    callSession([this, &settings] {
        using Field = ModemForm::Field;
        m_form->SetDnsIndex(settings.value(Setting::Dns) == u"1" ? 1 : 0);
        m_form->SetFieldText(Field::Server, settings.value(Setting::Server));
        m_form->SetFieldText(Field::Port, settings.value(Setting::Port));
        m_form->SetOperatorIndex(settings.value(Setting::Operator).toInt() - 1);
        m_form->SetConfirmation(settings.value(Setting::Confirmation) == u"H"
                                    ? ModemForm::Confirmation::Enabled
                                    : ModemForm::Confirmation::Disabled);
        m_form->SetFieldText(Field::Idle, settings.value(Setting::Idle));
        m_form->SetFieldText(Field::Signal, settings.value(Setting::Signal));
    });
    enterPhase(Phase::Sending);
    callSession([this] { m_session->btnEnviarConfClick(); });
}

JobOutcome PortJob::comparison() const
{
    JobOutcome outcome = Failure(Success, QString());
    outcome.settings = m_sent;
    QStringList differing;
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
        const QString back = m_read.value(it.key());
        if (back == it.value())
            continue;
        differing << SettingKey(it.key());
        outcome.details << SettingCaption(it.key()) + QStringLiteral(" (") + SettingKey(it.key()) +
                               QStringLiteral("): gravado \"") + it.value() +
                               QStringLiteral("\", lido \"") + back + QStringLiteral("\"");
    }
    if (differing.isEmpty())
        return outcome;
    outcome.exitCode = Mismatch;
    outcome.error = QStringLiteral("o modem aceitou mas não ficou com: ") +
                    differing.join(QStringLiteral(", "));
    return outcome;
}

JobOutcome PortJob::openFailure() const
{
    const SerialPort *port = m_session->port();
    const QString name = m_request.port;
    const QString detail = m_form->logText();
    const int code = port ? port->lastError() : 0;
    const OpenFailure::Kind kind = port ? port->openFailureKind() : OpenFailure::Kind::Other;

    if (kind == OpenFailure::Kind::Missing)
        return Failure(PortUnavailable,
                       QStringLiteral("porta ") + name + QStringLiteral(" não encontrada (") +
                           detail + QStringLiteral(")"),
                       kMissingHint);
    if (kind == OpenFailure::Kind::InUse)
        return Failure(PortUnavailable,
                       QStringLiteral("porta ") + name + QStringLiteral(" em uso (") + detail +
                           QStringLiteral(")"),
                       kInUseHint);
#ifndef Q_OS_WIN
    if (code == EACCES || code == EPERM)
        return Failure(PortUnavailable,
                       QStringLiteral("sem permissão para abrir a porta ") + name +
                           QStringLiteral(" (") + detail + QStringLiteral(")"),
                       QStringLiteral("entre no grupo dialout: sudo usermod -aG dialout $USER, "
                                      "depois saia da sessão e entre de novo"));
#endif
    Q_UNUSED(code);
    return Failure(PortUnavailable, QStringLiteral("a porta ") + name +
                                        QStringLiteral(" não pôde ser aberta (") + detail +
                                        QStringLiteral(")"));
}

JobOutcome PortJob::sequenceFailure() const
{
    const SerialPort *port = m_session->port();
    if (port && port->deviceLost())
        return Failure(PortUnavailable, QStringLiteral("a porta sumiu durante a operação"),
                       kLostHint);

    QString reason = m_form->logText();
    if (reason.isEmpty() && !m_form->logLines().isEmpty())
        reason = m_form->logLines().last();
    const QString reply = ShownReply(m_session->transaction().ReplyText());
    if (reply.isEmpty())
        return Failure(NoAnswer, QStringLiteral("o modem não respondeu: ") + reason);
    return Failure(Refused, QStringLiteral("o modem recusou: ") + reason +
                                QStringLiteral(" (resposta \"") + reply + QStringLiteral("\")"));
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
