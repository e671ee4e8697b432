#include "shell/windowpicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{

// Looked at this often; the modem takes about 1.3 s to present itself and
// the read that follows about 9 s more.
constexpr int kLookEveryMs = 100;
// A modem that has not been read by then is not going to be.
constexpr qint64 kGiveUpMs = 60000;

void Fail(const QString &text)
{
    const QString program = QFileInfo(QApplication::applicationFilePath()).fileName();
    std::fprintf(stderr, "%s: %s\n", program.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    QApplication::exit(1);
}

} // namespace

void SaveWindowPictureAfterRead(QWidget *window, const QString &file)
{
    auto *receive = window->findChild<QPushButton *>(QStringLiteral("btnReceberConf"));
    auto *lastSetting = window->findChild<QLineEdit *>(QStringLiteral("edtSinal"));
    auto *status = window->findChild<QLabel *>(QStringLiteral("lblStatus"));
    auto *log = window->findChild<QLabel *>(QStringLiteral("lblLog"));
    if (!receive || !lastSetting || !status || !log) {
        Fail(QStringLiteral("a janela não tem os controles esperados; nenhuma imagem gravada"));
        return;
    }
    auto *timer = new QTimer(window);
    timer->setInterval(kLookEveryMs);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, window, [=] {
        // Pressed once the status line says the poll has recognised the
        // modem. The press empties the log strip, which speaks again when
        // the read is over.
        if (!*pressed && receive->isEnabled() &&
            status->text().startsWith(QStringLiteral("Equipamento conectado"))) {
            *pressed = true;
            receive->click();
            return;
        }
        const bool read = *pressed && !log->text().isEmpty() && !lastSetting->text().isEmpty();
        if (!read) {
            if (clock->elapsed() > kGiveUpMs) {
                timer->stop();
                Fail(QStringLiteral("o modem não foi lido em %1 s; nenhuma imagem gravada")
                         .arg(kGiveUpMs / 1000));
            }
            return;
        }
        timer->stop();
        if (!window->grab().toImage().save(file, "png")) {
            Fail(QStringLiteral("não foi possível gravar a imagem em ") + file);
            return;
        }
        QApplication::exit(0);
    });
    timer->start();
}
