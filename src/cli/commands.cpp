#include "cli/commands.h"

#include "cli/exitcodes.h"
#include "cli/orderedjson.h"
#include "cli/portjob.h"
#include "cli/portlisting.h"
#include "cli/progressview.h"
#include "cli/runjobs.h"
#include "cli/table.h"
#include "cli/terminal.h"

#include <QJsonArray>
#include <cstdio>
#include <memory>
#include <vector>

namespace cli
{

namespace
{

void Out(const QString &text)
{
    std::fputs(Encoded(text).constData(), stdout);
    std::fflush(stdout);
}

void OutLine(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The result of a port in a JSON line, and in the summary table.
QString ResultName(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("ok");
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
    default:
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
    default:
        return QStringLiteral("erro inesperado");
    }
}

QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A failed port's reason, its hint and its details on standard error.
void ReportFailure(const QString &port, const JobOutcome &outcome)
{
    Diagnostic(port + QStringLiteral(": ") + outcome.error);
    QString more;
    for (const QString &detail : outcome.details)
        if (detail != outcome.error)
            more += QStringLiteral("  ") + detail + QLatin1Char('\n');
    if (!outcome.hint.isEmpty())
        more += QStringLiteral("  dica: ") + outcome.hint + QLatin1Char('\n');
    std::fputs(Encoded(more).constData(), stderr);
}

std::vector<std::unique_ptr<PortJob>> MakeJobs(Task task, const QStringList &ports,
                                               const GivenSettings &given,
                                               const ModemOptions &options)
{
    std::vector<std::unique_ptr<PortJob>> jobs;
    for (const QString &port : ports) {
        JobRequest request;
        request.task = task;
        request.port = port;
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
    return OrderedJsonObject({{QStringLiteral("port"), port},
                              {QStringLiteral("result"), ResultName(outcome.exitCode)},
                              {QStringLiteral("exit_code"), outcome.exitCode},
                              {QStringLiteral("duration_ms"), double(outcome.durationMs)},
                              {QStringLiteral("error"), TextOrNull(outcome.error)},
                              {QStringLiteral("hint"), TextOrNull(outcome.hint)},
                              {QStringLiteral("details"), details}},
                             false);
}

void PrintSummary(const std::vector<std::unique_ptr<PortJob>> &jobs)
{
    QList<QStringList> rows;
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        rows << QStringList{job->request().port,
                            ResultText(outcome.exitCode) +
                                (outcome.exitCode == Success
                                     ? QString()
                                     : QStringLiteral(" (") + QString::number(outcome.exitCode) +
                                           QStringLiteral(")")),
                            Duration(outcome.durationMs), outcome.error};
    }
    Out(FormatTable({QStringLiteral("PORTA"), QStringLiteral("RESULTADO"),
                     QStringLiteral("DURAÇÃO"), QStringLiteral("PRIMEIRO ERRO")},
                    rows));
}

} // namespace

void Diagnostic(const QString &text)
{
    std::fputs(Encoded(QStringLiteral("corvella-cli: ") + text + QLatin1Char('\n')).constData(),
               stderr);
    std::fflush(stderr);
}

int RunPorts(bool json)
{
    const QList<ListedPort> ports = ListPorts();
    if (json) {
        for (const ListedPort &port : ports)
            OutLine(OrderedJsonObject({{QStringLiteral("port"), port.device},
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
        rows << QStringList{port.device, orDash(port.stablePath), ids, orDash(port.description),
                            orDash(port.manufacturer)};
    }
    Out(FormatTable({QStringLiteral("PORTA"), QStringLiteral("CAMINHO ESTÁVEL"),
                     QStringLiteral("VID:PID"), QStringLiteral("DESCRIÇÃO"),
                     QStringLiteral("FABRICANTE")},
                    rows));
    return Success;
}

int RunRead(const QString &port, const ModemOptions &options)
{
    const auto jobs = MakeJobs(Task::Read, {port}, {}, options);
    ProgressView view({port});
    RunJobs(jobs, view, QStringLiteral("lido"));
    const JobOutcome &outcome = jobs.front()->outcome();
    if (outcome.exitCode != Success) {
        ReportFailure(port, outcome);
        return outcome.exitCode;
    }
    if (options.json) {
        OutLine(ProfileJson(outcome.settings));
        return Success;
    }
    QString text;
    for (auto it = outcome.settings.cbegin(); it != outcome.settings.cend(); ++it)
        text += SettingCaption(it.key()) + QStringLiteral(": ") +
                WireToDisplay(it.key(), it.value()) + QLatin1Char('\n');
    Out(text);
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
        return InvalidValue;
    }

    const auto jobs = MakeJobs(Task::Write, ports, given, options);
    ProgressView view(ports);
    RunJobs(jobs, view, QStringLiteral("gravado e conferido"));

    int exitCode = Success;
    for (const auto &job : jobs) {
        const JobOutcome &outcome = job->outcome();
        exitCode = WorseOutcome(exitCode, outcome.exitCode);
        if (options.json)
            OutLine(PortLine(job->request().port, outcome));
    }
    if (summary && !options.json)
        PrintSummary(jobs);
    for (const auto &job : jobs)
        if (job->outcome().exitCode != Success)
            ReportFailure(job->request().port, job->outcome());
    return exitCode;
}

int RunReset(const QString &port, const ModemOptions &options)
{
    const auto jobs = MakeJobs(Task::Reset, {port}, {}, options);
    ProgressView view({port});
    RunJobs(jobs, view, QStringLiteral("configuração de fábrica restaurada"));
    const JobOutcome &outcome = jobs.front()->outcome();
    if (outcome.exitCode != Success)
        ReportFailure(port, outcome);
    return outcome.exitCode;
}

} // namespace cli
