/*
 * Puts errors into words on standard error and, for scripts, into one JSON object on standard
 * output; exit codes go back to the caller, which ends the run.
 */
#include "cli/diagnostics.h"

#include "cli/commands.h"
#include "cli/outputstreams.h"
#include "cli/terminal.h"
#include "provisioning/exitcodes.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"

#include <QJsonArray>

namespace cli
{

void Diagnostic(const QString &text)
{
    // Only text passes through TerminalSafe(); the new line is added after it.
    WriteOut(stderr,
             Encoded(QStringLiteral("corvella-cli: ") + TerminalSafe(text) + QLatin1Char('\n')));
}

// Writes nothing to standard error, so callers such as RefuseValues() call Diagnostic()
// themselves.
void PrintJsonError(int exitCode, const QString &error, const QStringList &details,
                    const QString &hint)
{
    // Without details this stays an empty array, so the member is still there.
    QJsonArray lines;
    for (const QString &detail : details)
        lines.append(detail);
    PrintLine(OrderedJsonObject({{QStringLiteral("result"), ResultName(exitCode)},
                                 {QStringLiteral("exit_code"), exitCode},
                                 {QStringLiteral("error"), error},
                                 {QStringLiteral("hint"), TextOrNull(hint)},
                                 {QStringLiteral("details"), lines}},
                                false));
}

int ReportUsageError(const QString &text, bool json)
{
    Diagnostic(text);
    Diagnostic(QStringLiteral("veja corvella-cli --help"));
    if (json)
        PrintJsonError(UsageError, text, {}, QStringLiteral("veja corvella-cli --help"));
    return UsageError;
}

} // namespace cli
