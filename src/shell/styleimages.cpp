#include "shell/styleimages.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

// Fusion, the style a window gets where no desktop theme chooses another,
// draws every group box's frame (the DNS choice is one) from a PNG in Qt's
// own resources, read as a file. Reading a file into a pixmap with the
// format left to detection asks every image-format plugin whether it reads
// that format, and so loads them all: at the first paint, the SVG plugin
// with Qt's SVG module, JPEG with libjpeg, GIF and ICO, about 0.4 MiB and a
// few milliseconds, for a picture Qt reads by itself.
//
// A pixmap read from a file goes into the pixmap cache under the file's
// name, and every later read of that file takes it from there. Read here
// while Qt has no folder to look for plugins in, the picture is cached
// without a plugin being loaded; the folders are then given back unchanged,
// so a plugin that is needed later still loads. This only works before the
// image-format plugins have been looked for the first time: a search that
// has found them keeps them.
//
// Should the style be another, or the picture be named otherwise, nothing is
// cached and the style reads its pictures as before.
void CacheStyleImages()
{
    if (QApplication::style()->name() != QLatin1String("fusion"))
        return;
    const QStringList pluginFolders = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    QPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    QCoreApplication::setLibraryPaths(pluginFolders);
}
