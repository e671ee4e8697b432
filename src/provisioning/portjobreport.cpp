// What a port job reports when it ends: the words for each failure, with
// the hint for the operator, and the verdict after a write, setting by
// setting. The job's course is in portjob.cpp.

#include "provisioning/brltty.h"
#include "text/modemtext.h"
#include "provisioning/portjob.h"
#include "provisioning/portlock.h"
#include "provisioning/stepwords.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace cli
{

namespace
{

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
const QString kLostHint =
    QStringLiteral("o adaptador USB foi desligado ou o cabo se soltou; ligue-o de novo");
const QString kMissingHint = QStringLiteral("veja as portas com \"corvella-cli ports\"");
const QString kInUseHint = QStringLiteral("outro programa a abriu; o ModemManager costuma tomar "
                                          "adaptadores recém-ligados: sudo systemctl stop "
                                          "ModemManager");
#endif

const QString kBrlttyHint = QStringLiteral(
    "um adaptador USB que some logo após ser ligado pode ter sido tomado pelo brltty: "
    "sudo apt-get remove brltty, e ligue o adaptador de novo");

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

// What ended the run, in the words of whoever ended it.
QString InterruptionCause(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("Ctrl+C");
    case SIGTERM:
        return QStringLiteral("encerrado pelo sistema");
#ifdef SIGHUP
    case SIGHUP:
        return QStringLiteral("o terminal foi fechado");
#endif
    default:
        return QStringLiteral("sinal ") + QString::number(signalNumber);
    }
}

} // namespace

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
                                                          InterruptionCause(m_signal.load()) +
                                                          QStringLiteral(")"));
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
        if (line.holdsProfile() && line.commandWentOut())
            writtenHeld = true;
    }

    // An interruption whose read-back did not get through leaves the
    // modem's state open: a command went out, so it may hold part of the
    // profile, and that is what the code must say.
    const bool sentAny = std::any_of(report.cbegin(), report.cend(), [](const SettingReport &line) {
        return line.commandWentOut();
    });
    const bool interruptedUnread =
        m_sendFailure && IsInterrupted(m_sendFailure->exitCode) && sentAny && !unknown.isEmpty();
    JobOutcome outcome;
    if (held.size() == report.size()) {
        // Whatever went wrong on the way, the modem holds the profile: a
        // late acknowledgement, say, of a value it did store.
        outcome = Failure(Success, QString());
        if (m_sendFailure)
            outcome.details << QStringLiteral("o modem ficou com todo o perfil, embora: ") +
                                   m_sendFailure->error;
    } else if (m_sendFailure && (writtenHeld || interruptedUnread)) {
        QStringList parts;
        if (!held.isEmpty())
            parts << QStringLiteral("com o valor do perfil: ") + settings::KeyList(held);
        if (!other.isEmpty())
            parts << QStringLiteral("com outro valor: ") + settings::KeyList(other);
        if (!unknown.isEmpty())
            parts << QStringLiteral("não lido: ") + settings::KeyList(unknown);
        outcome = Failure(PartialWrite,
                          QStringLiteral("gravado em parte (") + m_sendFailure->error +
                              QStringLiteral("); ") + parts.join(QStringLiteral("; ")),
                          QStringLiteral("o modem ficou com parte do perfil; grave de novo "
                                         "para completá-lo"));
        outcome.causeCode = m_sendFailure->exitCode;
    } else if (m_sendFailure) {
        outcome = *m_sendFailure;
    } else if (!other.isEmpty()) {
        outcome = Failure(Mismatch, QStringLiteral("o modem aceitou mas não ficou com: ") +
                                        settings::KeyList(other));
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
                                   ShownValue(line.profile) + QStringLiteral("\", lido \"") +
                                   ShownValue(*line.modem) + QStringLiteral("\"");
    // Every command went out after a first read that said nothing sure.
    if (!m_fellBack.isEmpty())
        outcome.details << QStringLiteral("a leitura antes da gravação falhou (") + m_fellBack +
                               QStringLiteral("); todas as configurações foram enviadas");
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

namespace
{

// A bare device name (ttyUSB0) is looked for in the working directory, as
// every relative path is; the system's port of that name is under /dev.
QString BareNameHint(const QString &name)
{
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return QString();
#else
    if (name.contains(QLatin1Char('/')))
        return QString();
    return QStringLiteral("a porta do sistema com esse nome é /dev/") + name +
           QStringLiteral(": dê o caminho inteiro; ");
#endif
}

} // namespace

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
                       goneHint(BareNameHint(name) + kMissingHint));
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
    if (IsPermissionError(code))
        return Failure(PortUnavailable,
                       QStringLiteral("sem permissão para abrir a porta ") + name +
                           QStringLiteral(" (") + detail + QStringLiteral(")"),
                       ModemSession::PermissionHint());
#ifndef Q_OS_WIN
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

QString PortJob::goneHint(const QString &hint) const
{
    if (!BrlttyMayHaveTakenIt(BrlttyInstalled(), m_deviceAppearedMs,
                              QDateTime::currentMSecsSinceEpoch(),
                              m_heardWhileWaiting || m_recognised))
        return hint;
    return hint + QStringLiteral("; ") + kBrlttyHint;
}

JobOutcome PortJob::sequenceFailure(const Outcome &outcome) const
{
    if (outcome.result == Outcome::Result::PortLost || m_session->lastPortFailure().deviceLost)
        return Failure(PortUnavailable, QStringLiteral("a porta sumiu durante a operação"),
                       goneHint(kLostHint));

    const QString reason = FailedStepText(outcome);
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

} // namespace cli
