#pragma once

// What the command line asked of a command: its arguments and the options
// given, as the parser read them. Every command's entry takes one and
// returns the program's exit code.

#include <QFlags>
#include <QString>
#include <QStringList>

namespace cli
{

class InterruptWatch;

// The options a command may take. --timeout, --help and --version go with
// every command and are not among them.
enum class Option {
    Json = 0x01,
    Profile = 0x02,
    Set = 0x04,
    Yes = 0x08,
    Audit = 0x10,
    Csv = 0x20,
    CsvBr = 0x40,
    Since = 0x80,
    Until = 0x100,
    Result = 0x200,
    Station = 0x400,
    Operator = 0x800,
    NewShift = 0x1000,
    Outcome = 0x2000,
    RequireLabel = 0x4000,
    Label = 0x8000,
    Store = 0x10000,
    StoreDriver = 0x20000,
};
Q_DECLARE_FLAGS(Options, Option)
Q_DECLARE_OPERATORS_FOR_FLAGS(Options)

// Each option once, in the order complaints name them.
inline constexpr Option kAllOptions[] = {
    Option::Json,     Option::Profile,      Option::Set,      Option::Yes,
    Option::Audit,    Option::Csv,          Option::CsvBr,    Option::Since,
    Option::Until,    Option::Result,       Option::Outcome,  Option::Station,
    Option::Operator, Option::NewShift,     Option::RequireLabel, Option::Label,
    Option::Store,    Option::StoreDriver};

// "--profile"
QString OptionName(Option option);

struct ModemOptions {
    int timeoutMs = 10000;
    bool json = false;
    // Passes SIGINT, SIGTERM and SIGHUP on to the port jobs; may be null.
    InterruptWatch *watch = nullptr;
};

struct CommandRequest {
    // The command's name as given.
    QString command;
    // What follows it: its ports, or the file it reads.
    QStringList arguments;
    // The options given, whichever command they belong to.
    Options given;
    // The values of --profile, --set (each in the order given), --audit,
    // --since, --until, --result, --outcome, --station, --operator,
    // --label, --store and --store-driver, as given.
    QString profilePath;
    QStringList assignments;
    QString auditPath;
    QString since;
    QString until;
    QString resultName;
    QString outcomeName;
    QString station;
    QString operatorName;
    QString label;
    QString storeAddress;
    QString storeDriver;
    ModemOptions modem;

    bool has(Option option) const { return given.testFlag(option); }
};

} // namespace cli
