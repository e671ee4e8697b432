// Prints the font families the window asks for, one a line, as its widgets
// carry them once it is built. The package test checks that the package
// depends on a package that installs each of them.

#include "shell/uPrincipal.h"

#include <QApplication>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    // No display needed: the window is built, never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TfrmCorvella window([] { return QStringList(); });

    QSet<QString> families;
    families.insert(window.font().family());
    for (const QWidget *widget : window.findChildren<QWidget *>())
        families.insert(widget->font().family());

    QStringList sorted(families.begin(), families.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString &family : sorted)
        std::printf("%s\n", qPrintable(family));
    return 0;
}
