#include "shell/app.h"

#include "shell/instanceguard.h"

#include <QApplication>

int RunCorvella(int argc, char **argv, const TfrmCorvella::PortLister &listPorts)
{
    // A second copy ends at once and silently; the first one is left alone.
    if (!AcquireInstanceGuard(QStringLiteral("RazodadorUROR")))
        return 0;

    QApplication app(argc, argv);
    // The window's caption stays exactly its own, so no display name is set.
    app.setApplicationName(QStringLiteral("corvella"));

    TfrmCorvella frmCorvella(listPorts);
    frmCorvella.show();
    app.exec();
    return 0;
}
