// corvella-cli audit FILE [--csv]: the provisioning bench's trail read back
// as a table with totals, or as CSV for a spreadsheet.

#include "cli/audittrail.h"
#include "cli/commands.h"
#include "cli/exitcodes.h"
#include "cli/modemtext.h"
#include "cli/outputstreams.h"
#include "cli/terminal.h"

#include <QFile>
#include <QFileInfo>

namespace cli
{

int RunAudit(const QString &path, bool csv)
{
    const QString shown = EscapeControls(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Diagnostic(QStringLiteral("não foi possível ler o registro ") + shown +
                   QStringLiteral(": ") +
                   (QFileInfo::exists(path) ? file.errorString()
                                            : QStringLiteral("o arquivo não existe")));
        return UsageError;
    }
    const AuditTrail trail = ReadAuditTrail(file.readAll());
    const QByteArray out = csv ? AuditCsv(trail) : Encoded(AuditTable(trail));
    // A reader that went away is told by the program's exit code for lost
    // output.
    WriteOut(stdout, out);
    // The CSV stays one header and one row per attachment; what the totals
    // and a torn line say goes to standard error. The table carries them
    // itself, and says a torn line again on standard error when it goes to
    // a file, where nobody may read its end.
    if (csv)
        Diagnostic(AuditTotals(trail));
    else if ((trail.tornLast || !trail.damagedLines.isEmpty()) && !IsTerminal(stdout))
        Diagnostic(QStringLiteral("registro ") + shown + QStringLiteral(": ") + AuditTotals(trail));
    return Success;
}

} // namespace cli
