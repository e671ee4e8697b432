// Painting the window loads no image-format plugin once the style's pictures
// are cached, and the window looks the same as when the style reads them
// itself. This program is its own process, so nothing read an image before.

#include "shell/styleimages.h"
#include "windowprobe.h"

#include <QApplication>
#include <QFile>
#include <QPixmapCache>
#include <QStyle>
#include <QtTest>

namespace
{

// The image-format plugins mapped into this process, by file name.
QStringList LoadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    const QByteArray folder = "/imageformats/";
    QStringList plugins;
    // Read whole: a file under /proc tells no size.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf(folder);
        if (at >= 0)
            plugins << QString::fromLocal8Bit(line.mid(at + folder.size()));
    }
    plugins.removeDuplicates();
    return plugins;
}

} // namespace

class TestStyleImages : public QObject
{
    Q_OBJECT
private slots:
    void windowPaintsWithoutImagePlugins();
};

void TestStyleImages::windowPaintsWithoutImagePlugins()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's mappings from /proc");
#endif
    if (QApplication::style()->name() != QLatin1String("fusion"))
        QSKIP("only Fusion draws its frames from pictures");

    CacheStyleImages();
    TfrmCorvella window([] { return QStringList{}; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RadioGroup *dns = WindowProbe(window).rgDNS();
    QVERIFY(dns);
    const QImage cached = dns->grab().toImage();
    QCOMPARE(LoadedImagePlugins(), QStringList());

    // With the cache emptied the style reads its picture itself, and the
    // plugins come in: the check above can see them.
    QPixmapCache::clear();
    const QImage uncached = dns->grab().toImage();
    QVERIFY(!LoadedImagePlugins().isEmpty());
    QCOMPARE(cached, uncached);
}

QTEST_MAIN(TestStyleImages)
#include "tst_styleimages.moc"
