// corvella-cli audit [FILE] [--csv | --csv-br] [--since DATE] [--until DATE]
// [--result NAME] [--outcome NAME] [--station ID] [--operator NAME]
// [--label LABEL] [--store ADDRESS]: the provisioning bench's trail (or,
// with --store, every bench's records on their server) read back as a
// table with totals, or as CSV for a spreadsheet, all of it or the records
// of a span of local time, of one result, outcome, station, operator or
// unit. The store hands the records over one at a time, so that a trail of
// any size takes little memory: the table is measured in a first pass and
// printed in a second.

#include "station/auditfilter.h"
#include "station/audittrail.h"
#include "station/jsonlinesstore.h"
#ifdef CORVELLA_STORE
#include "station/serverstore.h"
#endif
#include "cli/storechoice.h"
#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "cli/diagnostics.h"
#include "provisioning/exitcodes.h"
#include "text/modemtext.h"
#include "cli/outputstreams.h"
#include "text/table.h"
#include "cli/terminal.h"

#include <QFileInfo>

#include <tuple>

namespace cli
{

namespace
{

// The table shows no cell wider than this, in terminal cells; the CSV keeps
// whole values.
constexpr int kAuditCellLimit = 60;
// Output goes out in pieces of about this size.
constexpr qsizetype kOutPiece = 64 * 1024;

// How the records go out.
enum class Form {
    Table,
    Csv,
    // For a spreadsheet set to Brazilian Portuguese, which parts fields by
    // semicolons (the comma is its decimal mark) and reads a file as UTF-8
    // only when it starts with the byte order mark.
    CsvBr,
};

// The store's records that the filter shows, on standard output, as CSV or
// as a table; what the store read, counted for those shown.
AuditCounts PrintRecords(AuditStore &store, Form form, const AuditFilter &filter)
{
    QByteArray out;
    const auto send = [&out](bool last) {
        // A reader that went away is told by the program's exit code for
        // lost output.
        if (last || out.size() >= kOutPiece) {
            WriteOut(stdout, out);
            out.clear();
        }
    };
    AuditCounts shown;
    // A label given or corrected after an attachment's finished line is a
    // line of its own, later in the store: the newest is the attachment's
    // label, and the attempt its finished line names was for another.
    QHash<QString, std::optional<QString>> relabelled;
    store.readLines([&relabelled](const AuditEntry &entry) {
        if (entry.kind == AuditKind::Label && !entry.attachment.isEmpty())
            relabelled.insert(entry.attachment, entry.label);
    });
    // Each pass reads the whole store; the counts are taken on the last.
    const auto pass = [&](bool counting, const std::function<void(const AuditEntry &)> &take) {
        const AuditCounts read = store.readBack([&](const AuditEntry &kept) {
            const AuditEntry *current = &kept;
            AuditEntry relabelledEntry;
            if (const auto it = relabelled.constFind(kept.attachment);
                !kept.attachment.isEmpty() && it != relabelled.constEnd() && *it != kept.label) {
                relabelledEntry = kept;
                relabelledEntry.label = *it;
                relabelledEntry.attempt.reset();
                current = &relabelledEntry;
            }
            const AuditEntry &entry = *current;
            switch (filter.judge(entry)) {
            case AuditFilter::Verdict::Shown:
                if (counting)
                    shown.count(entry);
                take(entry);
                break;
            case AuditFilter::Verdict::Untimed:
                if (counting)
                    ++shown.untimed;
                break;
            case AuditFilter::Verdict::Left:
                break;
            }
        });
        if (counting) {
            shown.tornLast = read.tornLast;
            shown.damaged = read.damaged;
            shown.damagedLines = read.damagedLines;
        }
    };
    if (form != Form::Table) {
        const char separator = form == Form::CsvBr ? ';' : ',';
        out = form == Form::CsvBr ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        out += AuditCsvHeader(separator);
        pass(true, [&](const AuditEntry &entry) {
            out += AuditCsvRow(entry, separator);
            send(false);
        });
        send(true);
        return shown;
    }
    TableLayout layout(AuditTableHeaders(), kAuditCellLimit);
    pass(false, [&](const AuditEntry &entry) { layout.measure(AuditTableRow(entry)); });
    out = Encoded(layout.line(AuditTableHeaders()));
    pass(true, [&](const AuditEntry &entry) {
        out += Encoded(layout.line(AuditTableRow(entry)));
        send(false);
    });
    out += Encoded(AuditTotals(shown) + QLatin1Char('\n'));
    send(true);
    return shown;
}

// The filter the options ask for, or the usage error's words.
std::optional<AuditFilter> FilterOf(const CommandRequest &request, QString &complaint)
{
    AuditFilter filter;
    const QDate today = QDate::currentDate();
    const auto span = [&](Option option, const QString &text) -> std::optional<LocalSpan> {
        const std::optional<LocalSpan> read = ReadLocalSpan(text, today);
        if (!read)
            complaint = OptionName(option) + QStringLiteral(" não entende \"") +
                        EscapeControls(text) +
                        QStringLiteral("\": dê hoje, ontem, uma data como 2026-12-30 ou uma data e "
                                       "hora como 2026-12-30T14:00, em hora local");
        return read;
    };
    if (request.has(Option::Since)) {
        const std::optional<LocalSpan> since = span(Option::Since, request.since);
        if (!since)
            return std::nullopt;
        filter.since = since->first;
    }
    if (request.has(Option::Until)) {
        const std::optional<LocalSpan> until = span(Option::Until, request.until);
        if (!until)
            return std::nullopt;
        filter.before = until->end;
    }
    if (request.has(Option::Result)) {
        const QStringList known = AuditResultNames();
        if (!known.contains(request.resultName)) {
            complaint =
                QStringLiteral("--result não conhece \"") + EscapeControls(request.resultName) +
                QStringLiteral("\"; os resultados são: ") + known.join(QStringLiteral(", "));
            return std::nullopt;
        }
        filter.result = request.resultName;
    }
    if (request.has(Option::Outcome)) {
        filter.outcome = OutcomeNamed(request.outcomeName);
        if (!filter.outcome) {
            complaint = QStringLiteral("--outcome não conhece \"") +
                        EscapeControls(request.outcomeName) +
                        QStringLiteral("\"; os desfechos são: ") +
                        OutcomeNames().join(QStringLiteral(", "));
            return std::nullopt;
        }
    }
    for (const auto &[option, value, wanted] :
         {std::tuple{Option::Station, &request.station, &filter.station},
          std::tuple{Option::Operator, &request.operatorName, &filter.operatorName}}) {
        if (!request.has(option))
            continue;
        if (value->isEmpty()) {
            complaint = OptionName(option) + QStringLiteral(" precisa de um nome");
            return std::nullopt;
        }
        *wanted = *value;
    }
    if (request.has(Option::Label)) {
        if (request.label.trimmed().isEmpty()) {
            complaint = OptionName(Option::Label) + QStringLiteral(" precisa de uma etiqueta");
            return std::nullopt;
        }
        filter.label = request.label;
    }
    return filter;
}

// The records of every bench on the server, read as a trail is.
int AuditServer(const CommandRequest &request, Form form, const AuditFilter &filter)
{
    if (!request.arguments.isEmpty())
        return ReportUsageError(QStringLiteral("audit lê um arquivo ou o servidor de --store, não "
                                               "os dois"),
                                request.modem.json);
    const StoreChoice server = ChosenStore(request, false);
    if (!server.complaint.isEmpty())
        return ReportUsageError(server.complaint, request.modem.json);
#ifdef CORVELLA_STORE
    ServerStore store(*server.address);
    if (const QString why = store.openToRead(); !why.isEmpty()) {
        Diagnostic(QStringLiteral("não foi possível ler os registros do servidor: ") +
                   TerminalSafe(why));
        return UsageError;
    }
    const AuditCounts counts = PrintRecords(store, form, filter);
    if (!store.readError().isEmpty()) {
        Diagnostic(TerminalSafe(store.readError()));
        return UsageError;
    }
    if (form != Form::Table)
        Diagnostic(AuditTotals(counts));
    return Success;
#else
    Q_UNUSED(form);
    Q_UNUSED(filter);
    return UsageError;
#endif
}

} // namespace

int RunAudit(const CommandRequest &request)
{
    if (request.has(Option::Csv) && request.has(Option::CsvBr))
        return ReportUsageError(QStringLiteral("--csv e --csv-br não vão juntos; escolha um"),
                                request.modem.json);
    QString complaint;
    const std::optional<AuditFilter> filter = FilterOf(request, complaint);
    if (!filter)
        return ReportUsageError(complaint, request.modem.json);
    const Form form = request.has(Option::CsvBr) ? Form::CsvBr
                      : request.has(Option::Csv) ? Form::Csv
                                                 : Form::Table;

    if (request.has(Option::Store) || request.has(Option::StoreDriver))
        return AuditServer(request, form, *filter);
    // Without a file, the trail watch keeps when it is given none.
    const bool byDefault = request.arguments.isEmpty();
    const QString path = byDefault ? DefaultTrailPath() : request.arguments.first();
    const QString shown = EscapeControls(QFileInfo(path).absoluteFilePath());
    if (byDefault && !QFileInfo::exists(path)) {
        Diagnostic(QStringLiteral("nenhum registro da bancada em ") + shown +
                   QStringLiteral(" (watch o grava ali quando não recebe --audit); dê o arquivo: "
                                  "corvella-cli audit ARQUIVO"));
        return UsageError;
    }
    // The station's trail, a JSON-lines file on this machine.
    JsonLinesStore store(path);
    if (const QString why = store.openToRead(); !why.isEmpty()) {
        Diagnostic(QStringLiteral("não foi possível ler o registro ") + shown +
                   QStringLiteral(": ") + why);
        return UsageError;
    }
    const AuditCounts counts = PrintRecords(store, form, *filter);
    // The CSV stays one header and one row per attachment; what the totals
    // and a torn line say goes to standard error. The table carries them
    // itself, and says a torn line again on standard error when it goes to
    // a file, where nobody may read its end.
    if (form != Form::Table)
        Diagnostic(AuditTotals(counts));
    else if ((counts.tornLast || counts.damaged > 0) && !IsTerminal(stdout))
        Diagnostic(QStringLiteral("registro ") + shown + QStringLiteral(": ") +
                   AuditTotals(counts));
    return Success;
}

} // namespace cli
