// guest_window_driver COMMANDS: the window program as it ships (its own
// start-up, the system's serial ports), offscreen, with a reader and a hand:
// every new text of the status line and of the result strip, and every
// change of the chosen port, is printed on standard output with the time
// (milliseconds since 1970, the clock `date +%s%3N` reads)
//   1798675200120 port ttyUSB0
//   1798675200135 status Aguardando equipamento na porta ttyUSB0.
//   1798675209100 result Configurações recebidas com sucesso!
// and each line added to the file COMMANDS is carried out once:
//   click btnReceberConf      presses a button, by its object name
//   close                     closes the window, as its close box does
#include "link/systemports.h"
#include "shell/app.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace
{

QString g_commands;

TfrmCorvella *Window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TfrmCorvella *>(w))
            return window;
    return nullptr;
}

void Say(qint64 ms, const char *what, const QString &text)
{
    std::printf("%lld %s %s\n", static_cast<long long>(ms), what, text.toUtf8().constData());
    std::fflush(stdout);
}

void StartWatching()
{
    auto *timer = new QTimer(qApp);
    auto *status = new QString;
    auto *result = new QString;
    auto *port = new QString;
    auto *done = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        TfrmCorvella *window = Window();
        if (!window)
            return;
        if (auto *label = window->findChild<QLabel *>(QStringLiteral("lblStatus"));
            label && label->text() != *status) {
            *status = label->text();
            Say(QDateTime::currentMSecsSinceEpoch(), "status", *status);
        }
        if (auto *label = window->findChild<QLabel *>(QStringLiteral("lblLog"));
            label && label->text() != *result) {
            *result = label->text();
            Say(QDateTime::currentMSecsSinceEpoch(), "result", *result);
        }
        if (auto *ports = window->findChild<QComboBox *>(QStringLiteral("cbxPortas"));
            ports && ports->currentText() != *port) {
            *port = ports->currentText();
            Say(QDateTime::currentMSecsSinceEpoch(), "port", *port);
        }
        QFile file(g_commands);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = *done; i < lines.size() - 1; ++i) {
            const QList<QByteArray> words = lines[i].trimmed().split(' ');
            Say(QDateTime::currentMSecsSinceEpoch(), "command", QString::fromUtf8(lines[i]));
            if (words.value(0) == "click") {
                if (auto *button =
                        window->findChild<QPushButton *>(QString::fromUtf8(words.value(1))))
                    button->click();
                else
                    Say(QDateTime::currentMSecsSinceEpoch(), "error",
                        QStringLiteral("no such button"));
            } else if (words.value(0) == "close") {
                window->close();
            }
            *done = i + 1;
        }
    });
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWatching)

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: guest_window_driver COMMANDS\n");
        return 2;
    }
    g_commands = QString::fromLocal8Bit(argv[1]);
    int one = 1;
    return RunCorvella(one, argv, SystemSerialPorts);
}
