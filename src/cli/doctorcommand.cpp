// corvella-cli doctor: what on this computer keeps a real modem from being
// configured, and the commands that mend it.

#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "provisioning/exitcodes.h"
#include "cli/machinechecks.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "cli/outputstreams.h"
#include "cli/terminal.h"

#include <QByteArrayList>
#include <QJsonArray>

#include <algorithm>

namespace cli
{

namespace
{

// A finding's status in a JSON line, and the label before it in words, as
// wide as the widest; in the order of Finding::Status.
struct StatusWords {
    QLatin1String name;
    QLatin1String label;
};

const StatusWords &WordsFor(Finding::Status status)
{
    static const StatusWords words[] = {
        {QLatin1String("ok"), QLatin1String("ok        ")},
        {QLatin1String("problem"), QLatin1String("PROBLEMA  ")},
        {QLatin1String("note"), QLatin1String("nota      ")},
    };
    return words[int(status)];
}

// One line: the result, the number of problems, and each check with its
// members in a fixed order.
void PrintJson(const QList<Finding> &findings, int problems)
{
    QByteArrayList checks;
    for (const Finding &finding : findings)
        checks << OrderedJsonObject(
            JsonMembers{{QStringLiteral("check"), finding.check},
                        {QStringLiteral("status"), QString(WordsFor(finding.status).name)},
                        {QStringLiteral("text"), finding.text},
                        {QStringLiteral("fix"), QJsonArray::fromStringList(finding.fix)}},
            false);
    const QByteArray result = problems == 0 ? "\"ok\"" : "\"problems\"";
    WriteOut(stdout, OrderedJsonObject(
                         QList<std::pair<QString, QByteArray>>{
                             {QStringLiteral("result"), result},
                             {QStringLiteral("problems"), QByteArray::number(problems)},
                             {QStringLiteral("checks"), '[' + checks.join(',') + ']'}},
                         false) +
                         '\n');
}

void PrintText(const QList<Finding> &findings, int problems)
{
    QString text;
    for (const Finding &finding : findings) {
        text += QString(WordsFor(finding.status).label) + TerminalSafe(finding.text) +
                QLatin1Char('\n');
        for (const QString &step : finding.fix)
            text += QStringLiteral("            ") + TerminalSafe(step) + QLatin1Char('\n');
    }
    text += problems == 0   ? QStringLiteral("nada atrapalha um modem neste computador\n")
            : problems == 1 ? QStringLiteral("1 problema: conserte-o com os comandos acima\n")
                            : QString::number(problems) +
                                  QStringLiteral(" problemas: conserte-os com os comandos acima\n");
    WriteOut(stdout, Encoded(text));
}

} // namespace

// Looks at what on this computer keeps a modem from being configured (and
// at the ports given besides those listed), with the commands that mend it.
int RunDoctor(const CommandRequest &request)
{
    const bool json = request.modem.json;
    QStringList resolved;
    for (const QString &port : request.arguments)
        resolved << ResolvePort(port);
    const QList<Finding> findings = CheckMachine(resolved);
    const int problems =
        int(std::count_if(findings.cbegin(), findings.cend(),
                          [](const Finding &f) { return f.status == Finding::Status::Problem; }));
    if (json)
        PrintJson(findings, problems);
    else
        PrintText(findings, problems);
    return Success;
}

} // namespace cli
