#include "shell/windowpicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace
{

// Looked at this often; the modem takes about 1.3 s to present itself and a
// read about 9 s more.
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
    if (!receive || !lastSetting) {
        Fail(QStringLiteral("a janela não tem o botão \"Receber configurações\""));
        return;
    }
    auto *timer = new QTimer(window);
    timer->setInterval(kLookEveryMs);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto pressed = std::make_shared<bool>(false);
    auto seenBusy = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, window, [=] {
        if (clock->elapsed() > kGiveUpMs) {
            timer->stop();
            Fail(*pressed ? QStringLiteral("as configurações não chegaram; nenhuma imagem gravada")
                          : QStringLiteral("o modem não foi encontrado; nenhuma imagem gravada"));
            return;
        }
        if (!receive->isEnabled()) {
            *seenBusy = *pressed;
            return; // still looking for the modem, or still reading
        }
        if (!*pressed) {
            *pressed = true;
            receive->click();
            *seenBusy = !receive->isEnabled();
            return;
        }
        if (!*seenBusy)
            return; // the read has not begun yet
        // The button is free again: the read has ended, and its last
        // setting tells whether it got that far.
        timer->stop();
        if (lastSetting->text().isEmpty()) {
            Fail(QStringLiteral("as configurações não chegaram; nenhuma imagem gravada"));
            return;
        }
        if (!window->grab().toImage().save(file, "png")) {
            Fail(QStringLiteral("não foi possível gravar a imagem em ") + file);
            return;
        }
        QApplication::exit(0);
    });
    timer->start();
}
