#include "shell/app.h"

#include "shell/instanceguard.h"

#include <QApplication>
#include <QIcon>

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/icons/org.corvella.Corvella.svg"));
}

int RunCorvella(int argc, char **argv, const TfrmCorvella::PortLister &listPorts,
                const QHash<QString, QString> &portNotes)
{
    // A second copy ends at once and silently; the first one is left alone.
    if (!AcquireInstanceGuard(QStringLiteral("RazodadorUROR")))
        return 0;

    QApplication app(argc, argv);
    // The window's caption stays exactly its own, so no display name is set.
    app.setApplicationName(QStringLiteral("corvella"));
    // The desktop entry's name, so that a desktop can match the running
    // window to its menu entry and icon.
    app.setDesktopFileName(QStringLiteral("org.corvella.Corvella"));
    const QIcon icon = ProgramIcon();
    // Drawing the SVG takes Qt's SVG plugins; without them the window would
    // merely have no icon, so say what is missing.
    if (icon.pixmap(32).isNull())
        qWarning("The program's icon cannot be drawn; are Qt's SVG plugins installed?");
    app.setWindowIcon(icon);

    TfrmCorvella frmCorvella(listPorts);
    for (auto note = portNotes.cbegin(); note != portNotes.cend(); ++note)
        frmCorvella.SetPortNote(note.key(), note.value());
    frmCorvella.show();
    app.exec();
    return 0;
}
