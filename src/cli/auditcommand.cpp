// corvella-cli audit FILE [--csv]: the provisioning bench's trail read back
// as a table with totals, or as CSV for a spreadsheet. The store hands the
// records over one at a time, so that a trail of any size takes little
// memory: the table is measured in a first pass and printed in a second.

#include "station/audittrail.h"
#include "station/jsonlinesstore.h"
#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "provisioning/exitcodes.h"
#include "text/modemtext.h"
#include "cli/outputstreams.h"
#include "text/table.h"
#include "cli/terminal.h"

#include <QFileInfo>

namespace cli
{

namespace
{

// The table shows no cell wider than this, in terminal cells; the CSV keeps
// whole values.
constexpr int kAuditCellLimit = 60;
// Output goes out in pieces of about this size.
constexpr qsizetype kOutPiece = 64 * 1024;

// The store's records on standard output, as CSV or as a table; what the
// store read, for the totals.
AuditCounts PrintRecords(AuditStore &store, bool csv)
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
    AuditCounts counts;
    if (csv) {
        out = AuditCsvHeader();
        counts = store.readBack([&](const AuditEntry &entry) {
            out += AuditCsvRow(entry);
            send(false);
        });
        send(true);
        return counts;
    }
    TableLayout layout(AuditTableHeaders(), kAuditCellLimit);
    store.readBack([&](const AuditEntry &entry) { layout.measure(AuditTableRow(entry)); });
    out = Encoded(layout.line(AuditTableHeaders()));
    counts = store.readBack([&](const AuditEntry &entry) {
        out += Encoded(layout.line(AuditTableRow(entry)));
        send(false);
    });
    out += Encoded(AuditTotals(counts) + QLatin1Char('\n'));
    send(true);
    return counts;
}

} // namespace

int RunAudit(const CommandRequest &request)
{
    const QString &path = request.arguments.first();
    const bool csv = request.has(Option::Csv);
    const QString shown = EscapeControls(QFileInfo(path).absoluteFilePath());
    // The station's trail, a JSON-lines file on this machine.
    JsonLinesStore store(path);
    if (const QString why = store.openToRead(); !why.isEmpty()) {
        Diagnostic(QStringLiteral("não foi possível ler o registro ") + shown +
                   QStringLiteral(": ") + why);
        return UsageError;
    }
    const AuditCounts counts = PrintRecords(store, csv);
    // The CSV stays one header and one row per attachment; what the totals
    // and a torn line say goes to standard error. The table carries them
    // itself, and says a torn line again on standard error when it goes to
    // a file, where nobody may read its end.
    if (csv)
        Diagnostic(AuditTotals(counts));
    else if ((counts.tornLast || counts.damaged > 0) && !IsTerminal(stdout))
        Diagnostic(QStringLiteral("registro ") + shown + QStringLiteral(": ") +
                   AuditTotals(counts));
    return Success;
}

} // namespace cli
