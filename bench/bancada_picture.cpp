// The picture of corvella-bancada in the README: the real window, offscreen,
// with eight simulated modems in this process at different points of their
// attachments (written, refused, taken out, still being read and written),
// saved as PNG once the tiles show them all.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/bancada_picture data/corvella-bancada.png

#include "modemsimulator.h"

#include "shell/bancadawindow.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

const char kProfile[] = R"({"dns": true, "server": "modem.example.org", "port": 8080,
                            "operator": 3, "confirmation": true, "idle": 30, "signal": 20})";
constexpr int kLimitMs = 240000;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bancada_picture FILE.png\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    QFile profile(dir.filePath(QStringLiteral("frota.json")));
    if (!profile.open(QIODevice::WriteOnly) || profile.write(kProfile) <= 0)
        return 1;
    profile.close();
    // The bench's adapters, as their stable names look.
    const auto name = [&dir](int slot) {
        return dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A10K%1-if00-port0").arg(slot));
    };
    std::vector<std::unique_ptr<ModemSimulator>> sims;
    const auto plug = [&](int slot) {
        sims.push_back(std::make_unique<ModemSimulator>(name(slot)));
        return sims.back()->start();
    };
    for (int slot = 1; slot <= 5; ++slot)
        if (!plug(slot))
            return 1;
    // The fourth refuses its operator.
    sims[3]->setResponder(ModemSimulator::ReplyAlways(
        "AT+OPER=", ModemSimulator::Reply{{0, QByteArrayLiteral("ERROR\r\n")}}));

    BancadaSetup setup = DefaultBancadaSetup();
    setup.patterns = {dir.filePath(QStringLiteral("usb-*"))};
    setup.profilePath = profile.fileName();
    setup.trailPath = dir.filePath(QStringLiteral("bancada.jsonl"));
    setup.station = QStringLiteral("linha-3");
    setup.operatorName = QStringLiteral("Ana");
    BancadaWindow window(setup);
    window.resize(1180, 760);
    window.show();
    if (!window.start())
        return 1;

    const auto state = [&window, &name](int slot) {
        for (QFrame *tile : window.findChildren<QFrame *>(QStringLiteral("ladrilho")))
            if (tile->property("porta").toString() == name(slot))
                return tile->property("estado").toString();
        return QString();
    };
    int stage = 0;
    int result = 1;
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // Once the first five have their verdicts: the fifth taken out, two
        // more put in, one a few seconds after the other.
        if (stage == 0 && state(1) == u"OK" && state(5) == u"OK" && state(4) == u"FALHOU") {
            sims[4]->stop();
            plug(6);
            stage = 1;
            QTimer::singleShot(6000, [&] { plug(7); });
            QTimer::singleShot(9000, [&] { plug(8); });
        }
        if (stage == 1 && state(5) == u"retirado" && state(6) == u"gravando" &&
            state(7) == u"lendo" && state(8) == u"aguardando") {
            stage = 2;
            result = window.grab().save(file, "PNG") ? 0 : 1;
            QCoreApplication::quit();
        }
    });
    look.start();
    QTimer::singleShot(kLimitMs, [] { QCoreApplication::quit(); });
    QApplication::exec();
    if (result != 0)
        std::fprintf(stderr, "bancada_picture: no picture saved (stage %d)\n", stage);
    QObject::connect(&window, &BancadaWindow::stopped, [] { QCoreApplication::quit(); });
    window.stop();
    window.stop();
    if (window.running())
        QApplication::exec();
    return result;
}
