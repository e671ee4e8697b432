#pragma once

// corvella-cli --help: the commands from their table, the options, the
// profile's keys and the exit codes, in Portuguese.

#include <QString>

namespace cli
{

QString HelpText();

} // namespace cli
