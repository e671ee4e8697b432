// The yardsticks for the program's start-up: an empty 640x480 window and
// nothing else, or with "caption" as its argument the same window showing
// one caption, which is what drawing any text at all costs (the font
// database, the font files, the shaping and rasterising libraries).
// bench_startup runs both beside corvella.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    if (argc > 1 && qstrcmp(argv[1], "caption") == 0) {
        auto *caption = new QLabel(QStringLiteral("Porta:"), &window);
        caption->move(8, 8);
    }
    window.show();
    return app.exec();
}
