#include "shell/fonts.h"

// The window was laid out for the Windows fonts Tahoma (the controls), Arial
// (the log strip) and System (the command log). Elsewhere those names match
// nothing, and asking for them leaves the choice to fontconfig, which takes
// whatever installed family it ranks first: the look, and the width of every
// caption, would then change with the fonts a machine happens to have. So
// outside Windows each is replaced by a family that the program's own
// packages install (fonts-liberation2, fonts-dejavu-core):
// - Tahoma and Arial: Liberation Sans, drawn to Arial's widths; of the
//   installed families it comes closest to Tahoma's widths too, so the
//   captions still fit beside their fields.
// - System: DejaVu Sans Mono; the command log reads like a terminal, so a
//   fixed-pitch face suits it.

#ifdef Q_OS_WIN

QString DialogFontFamily()
{
    return QStringLiteral("Tahoma");
}

QString LogStripFontFamily()
{
    return QStringLiteral("Arial");
}

QString CommandLogFontFamily()
{
    return QStringLiteral("System");
}

#else

QString DialogFontFamily()
{
    return QStringLiteral("Liberation Sans");
}

QString LogStripFontFamily()
{
    return QStringLiteral("Liberation Sans");
}

QString CommandLogFontFamily()
{
    return QStringLiteral("DejaVu Sans Mono");
}

#endif
