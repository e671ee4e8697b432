// corvella-cli audit FILE [--csv]: the provisioning bench's trail read back
// as a table with totals, or as CSV for a spreadsheet. The file is read a
// line at a time, so that a trail of any size takes little memory: the
// table is measured in a first pass and printed in a second.

#include "station/audittrail.h"
#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "provisioning/exitcodes.h"
#include "text/modemtext.h"
#include "cli/outputstreams.h"
#include "text/table.h"
#include "cli/terminal.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace cli
{

namespace
{

// A line longer than this is no record the bench wrote (its longest values
// are cut at a few hundred characters): it is counted as damaged, and read
// past without being held.
constexpr qint64 kLineLimit = 4 * 1024 * 1024;
// The table shows no cell wider than this, in terminal cells; the CSV keeps
// whole values.
constexpr int kAuditCellLimit = 60;
// Output goes out in pieces of about this size.
constexpr qsizetype kOutPiece = 64 * 1024;

// Reads the file line by line from its start, handing each record over;
// the counts take what every line was.
AuditCounts ReadRecords(QFile &file, const std::function<void(const QJsonObject &)> &take)
{
    AuditCounts counts;
    file.seek(0);
    qint64 number = 0;
    QByteArray line;
    while (!file.atEnd()) {
        ++number;
        line = file.readLine(kLineLimit);
        bool tooLong = false;
        // A line cut at the limit: the rest of it is read past.
        while (!line.endsWith('\n') && !file.atEnd() && line.size() >= kLineLimit - 1) {
            tooLong = true;
            line = file.readLine(kLineLimit);
        }
        if (!line.endsWith('\n')) {
            counts.tornLast = !line.trimmed().isEmpty();
            break;
        }
        if (tooLong) {
            counts.countDamaged(number);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<QJsonObject> record = AuditRecordOf(line)) {
            counts.count(*record);
            take(*record);
        } else {
            counts.countDamaged(number);
        }
    }
    return counts;
}

} // namespace

int RunAudit(const CommandRequest &request)
{
    const QString &path = request.arguments.first();
    const bool csv = request.has(Option::Csv);
    const QString shown = EscapeControls(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Diagnostic(QStringLiteral("não foi possível ler o registro ") + shown +
                   QStringLiteral(": ") +
                   (QFileInfo::exists(path) ? file.errorString()
                                            : QStringLiteral("o arquivo não existe")));
        return UsageError;
    }
    if (file.isSequential()) {
        Diagnostic(QStringLiteral("não foi possível ler o registro ") + shown +
                   QStringLiteral(": não é um arquivo comum"));
        return UsageError;
    }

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
        counts = ReadRecords(file, [&](const QJsonObject &record) {
            out += AuditCsvRow(record);
            send(false);
        });
        send(true);
    } else {
        TableLayout layout(AuditTableHeaders(), kAuditCellLimit);
        ReadRecords(file,
                    [&](const QJsonObject &record) { layout.measure(AuditTableRow(record)); });
        out = Encoded(layout.line(AuditTableHeaders()));
        counts = ReadRecords(file, [&](const QJsonObject &record) {
            out += Encoded(layout.line(AuditTableRow(record)));
            send(false);
        });
        out += Encoded(AuditTotals(counts) + QLatin1Char('\n'));
        send(true);
    }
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
