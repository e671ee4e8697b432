#pragma once

#include <QString>

// The families of the window's three fonts: the one every control uses, the
// one of the log strip under the panels, and the one of the command log.
// Each is named outright, so the window looks the same on every machine that
// has the program's packages, whatever other fonts it has.
QString DialogFontFamily();
QString LogStripFontFamily();
QString CommandLogFontFamily();
