#include "shell/app.h"

#include "shell/instanceguard.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace
{

// The program's icon, drawn here so the build needs no image tools: a modem
// box with an antenna sending out its signal.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x79));
        p.drawRoundedRect(QRectF(6, 34, 52, 24), 5, 5);
        p.setBrush(QColor(0x00, 0xff, 0x00));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(14 + i * 9, 43, 6, 6));
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(46, 34), QPointF(46, 10));
        p.setPen(QPen(QColor(0xe0, 0x6c, 0x00), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(36, 0, 20, 20), 30 * 16, 120 * 16);
        p.drawArc(QRectF(30, -6, 32, 32), 35 * 16, 110 * 16);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

int RunCorvella(int argc, char **argv, const TfrmCorvella::PortLister &listPorts)
{
    // A second copy ends at once and silently; the first one is left alone.
    if (!AcquireInstanceGuard(QStringLiteral("RazodadorUROR")))
        return 0;

    QApplication app(argc, argv);
    // The window's caption stays exactly its own, so no display name is set.
    app.setApplicationName(QStringLiteral("corvella"));
    app.setWindowIcon(ProgramIcon());

    TfrmCorvella frmCorvella(listPorts);
    frmCorvella.show();
    app.exec();
    return 0;
}
