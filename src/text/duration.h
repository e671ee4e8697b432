#pragma once

// A length of time as the program shows it: seconds with one decimal, in a
// locale's form.

#include <QLocale>
#include <QString>

namespace cli
{

// "9.8 s"; in the user's locale by default ("9,8 s" in Portuguese). Tables
// meant to be read back by scripts give the C locale.
QString Duration(double ms, const QLocale &locale = QLocale::system());

} // namespace cli
