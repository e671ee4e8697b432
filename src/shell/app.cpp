#include "shell/app.h"

#include "shell/fonts.h"
#include "shell/instanceguard.h"
#include "shell/styleimages.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

QIcon ProgramIcon()
{
    // Every size rendered from the desktop menu's SVG; the window picks the
    // one nearest to what it draws. Read as PNG and nothing else: left free
    // to choose, Qt loads every image plugin to ask whether it reads PNG.
    QIcon icon;
    // The folder holds these PNGs alone. (A name filter would cost a regular
    // expression engine at start-up.)
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString &name : folder.entryList(QDir::Files)) {
        QImageReader reader(folder.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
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
    // First, while no image has been read yet.
    CacheStyleImages();
    app.setWindowIcon(ProgramIcon());
    // The window's own family for whatever it does not set a font on (tool
    // tips, menus, and the text a text box lays out while it is made), so no
    // second family is loaded for them.
    QFont font = QApplication::font();
    font.setFamily(DialogFontFamily());
    QApplication::setFont(font);

    TfrmCorvella frmCorvella(listPorts);
    for (auto note = portNotes.cbegin(); note != portNotes.cend(); ++note)
        frmCorvella.SetPortNote(note.key(), note.value());
    frmCorvella.show();
    app.exec();
    return 0;
}
