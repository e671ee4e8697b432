/*
 * Turns milliseconds into seconds: 9840 becomes "9.8 s" in the C locale.
 */
#include "text/duration.h"

namespace cli
{

QString Duration(double ms, const QLocale &locale)
{
    return locale.toString(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace cli
