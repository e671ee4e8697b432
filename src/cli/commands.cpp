#include "cli/commands.h"

#include "provisioning/exitcodes.h"
#include "cli/interruption.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "cli/outputstreams.h"
#include "provisioning/portclaims.h"
#include "provisioning/portjob.h"
#include "provisioning/portlisting.h"
#include "cli/progressview.h"
#include "cli/runjobs.h"
#include "text/table.h"
#include "cli/terminal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <memory>
#include <vector>

namespace cli
{

QString ResultName(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("ok");
    case UsageError:
        return QStringLiteral("usage_error");
    case InvalidValue:
        return QStringLiteral("invalid_value");
    case PortUnavailable:
        return QStringLiteral("port_unavailable");
    case NoAnswer:
        return QStringLiteral("no_answer");
    case Refused:
        return QStringLiteral("refused");
    case Mismatch:
        return QStringLiteral("mismatch");
    case PartialWrite:
        return QStringLiteral("partial_write");
    default:
        if (IsInterrupted(code))
            return QStringLiteral("interrupted");
        return QStringLiteral("error");
    }
}

QString ResultText(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("ok");
    case InvalidValue:
        return QStringLiteral("valor inválido");
    case PortUnavailable:
        return QStringLiteral("porta indisponível");
    case NoAnswer:
        return QStringLiteral("sem resposta");
    case Refused:
        return QStringLiteral("comando recusado");
    case Mismatch:
        return QStringLiteral("divergência");
    case PartialWrite:
        return QStringLiteral("gravado em parte");
    default:
        if (IsInterrupted(code))
            return QStringLiteral("interrompido");
        return QStringLiteral("erro inesperado");
    }
}

QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

namespace
{

// What became of a setting's command: its name in a JSON line, and its
// words in the table, in the order of SettingReport::Sent.
struct SentWords {
    QLatin1String name;
    const char16_t *text;
};

const SentWords &WordsFor(SettingReport::Sent sent)
{
    static const SentWords words[] = {
        {QLatin1String("not_sent"), u"não enviado"},
        {QLatin1String("acknowledged"), u"confirmado"},
        {QLatin1String("refused"), u"recusado"},
        {QLatin1String("no_answer"), u"sem resposta"},
    };
    return words[int(sent)];
}

} // namespace

// A value in the form a profile gives it (false, 8080), not the modem's
// (0, 08080).
QString ProfileForm(Setting setting, const QString &wire)
{
    const QJsonValue value = WireToJson(setting, wire);
    return ShownValue(value.isString() ? value.toString() : QString::fromUtf8(JsonText(value)));
}

// What the modem holds of the profile, one line per setting.
QString ReportTable(const QList<SettingReport> &report)
{
    QList<QStringList> rows;
    for (const SettingReport &line : report) {
        const QString held = !line.modem           ? QStringLiteral("?")
                             : line.holdsProfile() ? QStringLiteral("perfil")
                                                   : QStringLiteral("outro");
        rows << QStringList{SettingKey(line.setting), ProfileForm(line.setting, line.profile),
                            line.modem ? ProfileForm(line.setting, *line.modem)
                                       : QStringLiteral("?"),
                            held, QString::fromUtf16(WordsFor(line.sent).text)};
    }
    QString table = FormatTable({QStringLiteral("CONFIGURAÇÃO"), QStringLiteral("PERFIL"),
                                 QStringLiteral("NO MODEM"), QStringLiteral("FICOU COM"),
                                 QStringLiteral("ENVIO")},
                                rows);
    QString indented;
    for (const QString &row : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        indented += QStringLiteral("  ") + row + QLatin1Char('\n');
    return indented;
}

// One object per setting, its members in the documented order; what the
// modem holds is always its text, as it came, or null. A modem that floods
// its reply cannot make the line huge: its text is cut after
// kShownValueLimit characters, and modem_length gives the whole length
// (no value of a profile is that long, so such a setting never holds it).
QByteArray ReportJson(const QList<SettingReport> &report)
{
    QByteArray lines = "[";
    for (const SettingReport &line : report) {
        if (lines.size() > 1)
            lines += ',';
        lines += OrderedJsonObject(
            {{QStringLiteral("key"), SettingKey(line.setting)},
             {QStringLiteral("profile"), WireToJson(line.setting, line.profile)},
             {QStringLiteral("modem"),
              line.modem ? QJsonValue(line.modem->left(kShownValueLimit)) : QJsonValue()},
             {QStringLiteral("modem_length"),
              line.modem ? QJsonValue(int(line.modem->size())) : QJsonValue()},
             {QStringLiteral("holds"), !line.modem           ? QStringLiteral("unknown")
                                       : line.holdsProfile() ? QStringLiteral("profile")
                                                             : QStringLiteral("other")},
             {QStringLiteral("sent"), QString(WordsFor(line.sent).name)}},
            false);
    }
    return lines + ']';
}

namespace
{

// A failed port's reason, its hint, its details and what the modem holds
// on standard error.
void ReportFailure(const QString &port, const JobOutcome &outcome)
{
    Diagnostic(port + QStringLiteral(": ") + outcome.error);
    QString more;
    for (const QString &detail : outcome.details)
        if (detail != outcome.error)
            more += QStringLiteral("  ") + TerminalSafe(detail) + QLatin1Char('\n');
    if (!outcome.report.isEmpty())
        more += ReportTable(outcome.report);
    if (!outcome.hint.isEmpty())
        more += QStringLiteral("  dica: ") + TerminalSafe(outcome.hint) + QLatin1Char('\n');
    WriteOut(stderr, Encoded(more));
}

std::vector<std::unique_ptr<PortJob>> MakeJobs(Task task, const QStringList &ports,
                                               const GivenSettings &given,
                                               const ModemOptions &options)
{
    std::vector<std::unique_ptr<PortJob>> jobs;
    // Two names for one device (a link and its target) are one port: the
    // second job finds it in use instead of talking over the first.
    const auto claims = std::make_shared<PortClaims>();
    for (const QString &port : ports) {
        JobRequest request;
        request.claims = claims;
        request.task = task;
        request.port = ResolvePort(port);
        request.typed = port;
        request.given = given;
        request.timeoutMs = options.timeoutMs;
        jobs.push_back(std::make_unique<PortJob>(request));
    }
    return jobs;
}

QByteArray PortLine(const QString &port, const JobOutcome &outcome)
{
    QJsonArray details;
    for (const QString &detail : outcome.details)
        details.append(detail);
    return OrderedJsonObject(
        QList<std::pair<QString, QByteArray>>{
            {QStringLiteral("port"), JsonString(port)},
            {QStringLiteral("result"), JsonString(ResultName(outcome.exitCode))},
            {QStringLiteral("exit_code"), QByteArray::number(outcome.exitCode)},
            {QStringLiteral("duration_ms"), QByteArray::number(outcome.durationMs)},
            {QStringLiteral("error"), JsonText(TextOrNull(outcome.error))},
            {QStringLiteral("hint"), JsonText(TextOrNull(outcome.hint))},
            {QStringLiteral("details"), JsonText(details)},
            {QStringLiteral("cause"), outcome.causeCode == 0
                                          ? QByteArray("null")
                                          : JsonString(ResultName(outcome.causeCode))},
            {QStringLiteral("settings"),
             outcome.report.isEmpty() ? QByteArray("null") : ReportJson(outcome.report)},
            {QStringLiteral("stopped_during"), JsonText(TextOrNull(outcome.stoppedDuring))}},
        false);
}

// After an interruption, one short line per port: what it was doing when
// the program was asked to end. What the modem then holds follows in the
// port's report.
void ReportWhereStopped(const std::vector<std::unique_ptr<PortJob>> &jobs,
                        const ModemOptions &options)
{
    if (!options.watch || options.watch->signalNumber() == 0)
        return;
    for (const auto &job : jobs) {
        const QString during = job->outcome().stoppedDuring;
        Diagnostic(job->request().typed + QStringLiteral(": ") +
                   (during.isEmpty() ? QStringLiteral("já tinha terminado quando veio o pedido "
                                                      "para parar")
                                     : QStringLiteral("parou durante: ") + during));
    }
}

// What a write changed in the modem, old -> new in the profile's form:
// "mudou idle 15 -> 20, signal 10 -> 12".
QString Changes(const JobOutcome &outcome)
{
    if (!outcome.before)
        return QStringLiteral("gravado");
    QStringList changes;
    for (auto it = outcome.settings.cbegin(); it != outcome.settings.cend(); ++it) {
        const QString old = outcome.before->value(it.key());
        if (old != it.value())
            changes << SettingKey(it.key()) + QLatin1Char(' ') + ProfileForm(it.key(), old) +
                           QStringLiteral(" -> ") + ProfileForm(it.key(), it.value());
    }
    if (changes.isEmpty())
        return QStringLiteral("nada mudou: o modem já tinha esses valores");
    return QStringLiteral("mudou ") + changes.join(QStringLiteral(", "));
}

void PrintSummary(const std::vector<std::unique_ptr<PortJob>> &jobs)
{
    QList<QStringList> rows;
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        rows << QStringList{TerminalSafe(job->request().typed),
                            ResultText(outcome.exitCode) +
                                (outcome.exitCode == Success
                                     ? QString()
                                     : QStringLiteral(" (") + QString::number(outcome.exitCode) +
                                           QStringLiteral(")")),
                            Duration(outcome.durationMs), TerminalSafe(outcome.error)};
    }
    Print(FormatTable({QStringLiteral("PORTA"), QStringLiteral("RESULTADO"),
                       QStringLiteral("DURAÇÃO"), QStringLiteral("PRIMEIRO ERRO")},
                      rows));
}

} // namespace

int RunPorts(bool json)
{
    const QList<ListedPort> ports = ListPorts();
    if (json) {
        for (const ListedPort &port : ports)
            PrintLine(
                OrderedJsonObject({{QStringLiteral("port"), port.device},
                                   {QStringLiteral("stable_path"), TextOrNull(port.stablePath)},
                                   {QStringLiteral("vendor_id"), TextOrNull(port.vendorId)},
                                   {QStringLiteral("product_id"), TextOrNull(port.productId)},
                                   {QStringLiteral("description"), port.description},
                                   {QStringLiteral("manufacturer"), port.manufacturer},
                                   {QStringLiteral("serial_number"), port.serialNumber}},
                                  false));
        return Success;
    }
    if (ports.isEmpty()) {
        Diagnostic(QStringLiteral("nenhuma porta serial encontrada"));
        return Success;
    }
    const auto orDash = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    QList<QStringList> rows;
    for (const ListedPort &port : ports) {
        const QString ids = port.vendorId.isEmpty()
                                ? QStringLiteral("-")
                                : port.vendorId + QLatin1Char(':') + port.productId;
        QStringList row{port.device, orDash(port.stablePath), ids, orDash(port.description),
                        orDash(port.manufacturer)};
        // Names and descriptions come from the devices themselves.
        for (QString &cell : row)
            cell = TerminalSafe(cell);
        rows << row;
    }
    Print(FormatTable({QStringLiteral("PORTA"), QStringLiteral("CAMINHO ESTÁVEL"),
                       QStringLiteral("VID:PID"), QStringLiteral("DESCRIÇÃO"),
                       QStringLiteral("FABRICANTE")},
                      rows));
    return Success;
}

int RunRead(const QString &port, const ModemOptions &options)
{
    const auto jobs = MakeJobs(Task::Read, {port}, {}, options);
    ProgressView view({port});
    RunJobs(jobs, view, QStringLiteral("lido"), options.watch);
    ReportWhereStopped(jobs, options);
    const JobOutcome &outcome = jobs.front()->outcome();
    if (outcome.exitCode != Success) {
        if (options.json)
            PrintLine(PortLine(port, outcome));
        ReportFailure(port, outcome);
        return outcome.exitCode;
    }
    if (options.json) {
        PrintLine(ProfileJson(outcome.settings));
        return Success;
    }
    QString text;
    for (auto it = outcome.settings.cbegin(); it != outcome.settings.cend(); ++it)
        text += SettingCaption(it.key()) + QStringLiteral(": ") +
                ShownValue(WireToDisplay(it.key(), it.value())) + QLatin1Char('\n');
    Print(text);
    return Success;
}

int RunWrite(const QStringList &ports, const GivenSettings &given, const ModemOptions &options,
             bool summary)
{
    // Every value is judged before any port is opened.
    const CheckedSettings checked = CheckSettings(given);
    if (!checked.errors.isEmpty()) {
        for (const QString &error : checked.errors)
            Diagnostic(error);
        Diagnostic(QStringLiteral("nada foi enviado"));
        if (options.json)
            PrintJsonError(InvalidValue, checked.errors.first(), checked.errors);
        return InvalidValue;
    }

    const auto jobs = MakeJobs(Task::Write, ports, given, options);
    ProgressView view(ports);
    RunJobs(jobs, view, QStringLiteral("gravado e conferido"), options.watch);
    ReportWhereStopped(jobs, options);

    int exitCode = Success;
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        exitCode = WorseOutcome(exitCode, outcome.exitCode);
        if (options.json)
            PrintLine(PortLine(job->request().typed, outcome));
    }
    if (summary && !options.json)
        PrintSummary(jobs);
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        if (outcome.exitCode != Success) {
            ReportFailure(job->request().typed, outcome);
            continue;
        }
        // A success that came the long way (a late acknowledgement, say).
        for (const QString &detail : outcome.details)
            Diagnostic(job->request().typed + QStringLiteral(": ") + detail);
        if (!options.json)
            Diagnostic(job->request().typed + QStringLiteral(": ") + Changes(outcome));
    }
    return exitCode;
}

int RunReset(const QString &port, const ModemOptions &options)
{
    const auto jobs = MakeJobs(Task::Reset, {port}, {}, options);
    ProgressView view({port});
    RunJobs(jobs, view, QStringLiteral("configuração de fábrica restaurada"), options.watch);
    ReportWhereStopped(jobs, options);
    const JobOutcome &outcome = jobs.front()->outcome();
    if (options.json)
        PrintLine(PortLine(port, outcome));
    if (outcome.exitCode != Success)
        ReportFailure(port, outcome);
    return outcome.exitCode;
}

} // namespace cli
