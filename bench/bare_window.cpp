// The yardstick for the program's start-up: an empty 640x480 window and
// nothing else. bench_startup runs it beside corvella.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
