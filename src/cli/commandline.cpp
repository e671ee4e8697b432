/*
 * Turns the program's arguments into either an exit code or a filled CommandRequest. One table
 * pairs the Option flags with the parser's own objects, and the parser's setup, the flags given,
 * the value lookups and the names in complaints all go through it. The raw arguments are searched
 * for --json before parsing, so that even a parse failure is said in the form asked for. Parse
 * errors, help, version, a missing command and a bad timeout are then settled in that order; only
 * a line that passes them has its option values copied into the request.
 */
#include "cli/commandline.h"

#include "cli/diagnostics.h"
#include "cli/helptext.h"
#include "cli/outputstreams.h"
#include "cli/terminal.h"
#include "provisioning/exitcodes.h"
#include "text/localetext.h"
#include "commandlineerror.h"
#include "corvellaversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cmath>

namespace cli
{

namespace
{

// How long the modem may take to present itself, in seconds: long enough
// for a healthy modem to answer a poll or two, and not so long that a
// forgotten run seems hung.
constexpr double kMinTimeoutSeconds = 2;
// The upper bound also keeps the conversion to milliseconds inside an int: 3600 s is 3600000 ms.
constexpr double kMaxTimeoutSeconds = 3600;

// The options a command may take, as the parser knows them. Their texts are
// in the help; the parser only reads them.
struct OptionRow {
    Option option;
    QCommandLineOption parsed;
};

// Built on the first call and kept until the program ends, so references into it stay valid. A row
// with a third text, the value's name, takes a value; a row without one is a plain switch.
const QList<OptionRow> &OptionRows()
{
    static const QList<OptionRow> rows{
        {Option::Json, QCommandLineOption(QStringLiteral("json"), QStringLiteral("JSON"))},
        {Option::Profile, QCommandLineOption(QStringLiteral("profile"), QStringLiteral("perfil"),
                                             QStringLiteral("arquivo"))},
        {Option::Set, QCommandLineOption(QStringLiteral("set"), QStringLiteral("configuração"),
                                         QStringLiteral("nome=valor"))},
        {Option::Yes, QCommandLineOption(QStringLiteral("yes"), QStringLiteral("confirmação"))},
        {Option::Csv, QCommandLineOption(QStringLiteral("csv"), QStringLiteral("CSV"))},
        {Option::CsvBr, QCommandLineOption(QStringLiteral("csv-br"), QStringLiteral("CSV"))},
        {Option::Since, QCommandLineOption(QStringLiteral("since"), QStringLiteral("desde"),
                                           QStringLiteral("data"))},
        {Option::Until, QCommandLineOption(QStringLiteral("until"), QStringLiteral("até"),
                                           QStringLiteral("data"))},
        {Option::Result, QCommandLineOption(QStringLiteral("result"), QStringLiteral("resultado"),
                                            QStringLiteral("nome"))},
        {Option::Outcome, QCommandLineOption(QStringLiteral("outcome"), QStringLiteral("desfecho"),
                                             QStringLiteral("nome"))},
        {Option::NewShift,
         QCommandLineOption(QStringLiteral("new-shift"), QStringLiteral("novo turno"))},
        {Option::Station, QCommandLineOption(QStringLiteral("station"), QStringLiteral("estação"),
                                             QStringLiteral("id"))},
        {Option::Operator, QCommandLineOption(QStringLiteral("operator"),
                                              QStringLiteral("operador"), QStringLiteral("nome"))},
        {Option::Audit, QCommandLineOption(QStringLiteral("audit"), QStringLiteral("registro"),
                                           QStringLiteral("arquivo"))},
        {Option::RequireLabel,
         QCommandLineOption(QStringLiteral("require-label"), QStringLiteral("etiqueta"))},
        {Option::Label, QCommandLineOption(QStringLiteral("label"), QStringLiteral("etiqueta"),
                                           QStringLiteral("etiqueta"))},
        {Option::Store, QCommandLineOption(QStringLiteral("store"), QStringLiteral("servidor"),
                                           QStringLiteral("endereço"))},
        {Option::StoreDriver,
         QCommandLineOption(QStringLiteral("store-driver"), QStringLiteral("driver"),
                            QStringLiteral("psql|odbc"))},
    };
    return rows;
}

const QCommandLineOption &Parsed(Option option)
{
    for (const OptionRow &row : OptionRows())
        if (row.option == option)
            return row.parsed;
    // Reached only by an Option that has no row, and that is undefined behaviour, not an error
    // message: a new enumerator and its row must be added together.
    Q_UNREACHABLE();
}

// Asked for anywhere on the line (even where the parser takes it for
// another option's value, or with a value of its own), every complaint is
// a JSON line too: a script finds one line whatever it got wrong.
bool JsonWanted(const QStringList &commandLine)
{
    // Looks at the text before the parser does. --json=1 counts here although the parser refuses a
    // value for a switch, so that very refusal is also said in JSON.
    for (const QString &argument : commandLine)
        if (argument == u"--json" || argument.startsWith(QLatin1String("--json=")))
            return true;
    return false;
}

// NaN passes every comparison; it is refused by name.
std::optional<int> TimeoutMs(const QString &value)
{
    bool number = false;
    // Reads in the C locale whatever the system's is: "2.5" is a number, "2,5" is not. "nan" and
    // "inf" do convert, hence the isfinite test below.
    const double seconds = value.toDouble(&number);
    if (!number || !std::isfinite(seconds) || seconds < kMinTimeoutSeconds ||
        seconds > kMaxTimeoutSeconds)
        return std::nullopt;
    // Rounded because the product may land just under a whole number, where a bare cast would lose
    // a millisecond. "2.5" gives 2500.
    return int(std::lround(seconds * 1000));
}

} // namespace

QString OptionName(Option option)
{
    return QStringLiteral("--") + Parsed(option).names().first();
}

ParsedCommandLine ParseCommandLine(int argc, char *argv[])
{
    ParsedCommandLine parsed;
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("ajuda"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("versão"));
    // The default is text and takes the same path as a typed value: "10" goes through TimeoutMs
    // and becomes 10000.
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("espera"),
                                     QStringLiteral("segundos"), QStringLiteral("10"));
    QList<QCommandLineOption> parserOptions{help, version, timeout};
    for (const OptionRow &row : OptionRows())
        parserOptions << row.parsed;
    parser.addOptions(parserOptions);

#ifdef Q_OS_WIN
    const QStringList commandLine = QCoreApplication::arguments().mid(1);
#else
    // In the locale's encoding, which Qt would read as UTF-8 whatever it is.
    const QStringList commandLine = LocaleArguments(argc, argv);
#endif
    // Must come before the parse, since the usage lambda needs it for the parser's own errors.
    const bool json = JsonWanted(commandLine);
    // Sets the exit code and hands back a copy of parsed as it stands, so the request in it may be
    // only partly filled.
    const auto usage = [&](const QString &text) {
        parsed.exitCode = ReportUsageError(text, json);
        return parsed;
    };
    // parse() only reports failure, where process() would print and exit by itself. It skips the
    // first element as the program's name, so one is put back in front. An unknown option fails
    // here even beside --help.
    if (!parser.parse(QStringList{QCoreApplication::arguments().value(0)} + commandLine))
        return usage(CommandLineError(parser, parserOptions, commandLine));
    if (parser.isSet(help)) {
        // Encoded here: Windows would take the accents in its legacy code page.
        WriteOut(stdout, Encoded(HelpText()));
        parsed.exitCode = Success;
        return parsed;
    }
    if (parser.isSet(version)) {
        WriteOut(stdout, QByteArray("corvella-cli " CORVELLA_VERSION "\n"));
        parsed.exitCode = Success;
        return parsed;
    }

    CommandRequest &request = parsed.request;
    request.arguments = parser.positionalArguments();
    // takeFirst below needs a non-empty list. "write COM3 --set a=b" leaves "write" as the command
    // and "COM3" as its one argument.
    if (request.arguments.isEmpty())
        return usage(QStringLiteral("falta o comando"));
    request.command = request.arguments.takeFirst();
    // Taken from the raw search, not from the parser, so it can be true while given lacks
    // Option::Json, as when --json was read as another option's value.
    request.modem.json = json;
    const std::optional<int> timeoutMs = TimeoutMs(parser.value(timeout));
    if (!timeoutMs)
        return usage(QStringLiteral("--timeout aceita de ") + QString::number(kMinTimeoutSeconds) +
                     QStringLiteral(" a ") + QString::number(kMaxTimeoutSeconds) +
                     QStringLiteral(" segundos (um modem leva cerca de 1,3 s para se "
                                    "apresentar); veio \"") +
                     parser.value(timeout) + QStringLiteral("\""));
    request.modem.timeoutMs = *timeoutMs;

    // Kept apart from the values because "--profile=" is given and yet empty; the dispatcher
    // judges by these flags.
    for (const OptionRow &row : OptionRows())
        if (parser.isSet(row.parsed))
            request.given |= row.option;
    // An option not given yields an empty string, and one given twice yields its last value. Only
    // --set uses values(), which keeps them all.
    request.profilePath = parser.value(Parsed(Option::Profile));
    request.assignments = parser.values(Parsed(Option::Set));
    request.auditPath = parser.value(Parsed(Option::Audit));
    request.since = parser.value(Parsed(Option::Since));
    request.until = parser.value(Parsed(Option::Until));
    request.resultName = parser.value(Parsed(Option::Result));
    request.outcomeName = parser.value(Parsed(Option::Outcome));
    request.station = parser.value(Parsed(Option::Station));
    request.operatorName = parser.value(Parsed(Option::Operator));
    request.label = parser.value(Parsed(Option::Label));
    request.storeAddress = parser.value(Parsed(Option::Store));
    request.storeDriver = parser.value(Parsed(Option::StoreDriver));
    return parsed;
}

} // namespace cli
