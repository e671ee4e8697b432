#pragma once

// Where a port the user named is.

#include <QString>

namespace cli
{

// A port given as a relative path names a file under the working
// directory, as for every other command-line tool.
QString ResolvePort(const QString &port);

} // namespace cli
