#pragma once

// corvella-cli's commands, one row each: the name, its lines in the help,
// the options it takes, the ports it takes and the words for each of its
// usage errors, and the function that runs it. The dispatch, the usage
// errors about options and the help's list of commands are made from these
// rows; a command is one file with its entry and one row here.

#include "cli/commandrequest.h"

#include <QList>
#include <QStringView>

namespace cli
{

enum class PortCount { None, One, NoneOrOne, OneOrMore, Any };

struct PortRule {
    PortCount count = PortCount::Any;
    // The complaint when none is given and the command needs one, and when
    // more are given than it takes.
    QStringView missing{};
    QStringView tooMany{};
    // An empty name, which would be taken for the working directory, is
    // refused before the ports are counted.
    bool refuseEmptyName = true;
    // Two names for one device (a by-id link and the device itself, say)
    // would have two sessions fight over one modem.
    bool distinctDevices = false;
};

// An option that passes the check of its group (a command that takes
// --profile is not told that --set is for others) and that the command
// still refuses, in its own words.
struct Refusal {
    Option option;
    QStringView text;
};

struct CommandRow {
    QStringView name{};
    // The help's lines: the synopsis, and the description one line of it
    // per line of text.
    QStringView synopsis{};
    QStringView description{};
    Options options{};
    // At least one of these must be given; missingOption is the complaint
    // when none is, or empty for "NAME precisa de --a ou --b".
    Options required{};
    QStringView missingOption{};
    QList<Refusal> refusals{};
    PortRule ports{};
    int (*run)(const CommandRequest &request) = nullptr;
};

// The rows in the help's order.
const QList<CommandRow> &CommandTable();

// The row named name; null when there is none.
const CommandRow *FindCommand(QStringView name);

} // namespace cli
