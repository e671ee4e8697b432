// Renders the program's SVG icon into the PNG sizes the window carries, so
// that the running program needs neither Qt's SVG module nor its image
// plugins. Run it again whenever the SVG changes:
//
//   cmake --build build/release --target window-icons

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: rendericons SVG FOLDER SIZE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    for (int i = 3; i < argc; ++i) {
        const int size = atoi(argv[i]);
        const QString file =
            QStringLiteral("%1/corvella-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        const QPixmap pixmap = icon.pixmap(size, size);
        if (pixmap.isNull() || !pixmap.save(file, "PNG", 0)) {
            std::fprintf(stderr, "cannot render %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
