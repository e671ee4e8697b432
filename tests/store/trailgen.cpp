// Appends made-up attachments to a bench's trail through the bench's own
// store (JsonLinesStore, each line synced as watch writes it), for the
// store's tests and benchmark: many records without waiting on modems.
//
//   trailgen TRAIL COUNT STATION [OPERATOR]

#include "station/audittrail.h"
#include "station/jsonlinesstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() < 4) {
        err << "usage: trailgen TRAIL COUNT STATION [OPERATOR]\n";
        return 2;
    }
    cli::JsonLinesStore store(arguments.at(1));
    if (const QString why = store.open(); !why.isEmpty()) {
        err << "trailgen: " << why << '\n';
        return 1;
    }
    const int count = arguments.at(2).toInt();
    const QString station = arguments.at(3);
    const QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        cli::AuditRecord record;
        record.started = start.addMSecs(qint64(i) * 1000);
        record.ended = record.started.addMSecs(900);
        record.durationMs = 900;
        record.port = QStringLiteral("/dev/serial/by-id/usb-%1-%2").arg(station).arg(i % 7);
        record.host = station;
        record.profileName = QStringLiteral("frota.json");
        record.profileSha256 = QString(64, QLatin1Char('a'));
        record.result = i % 10 == 9 ? QStringLiteral("partial_write") : QStringLiteral("ok");
        record.exitCode = i % 10 == 9 ? 8 : 0;
        record.version = QStringLiteral("1.0.5.0");
        record.station = station;
        if (arguments.size() > 4)
            record.operatorName = arguments.at(4);
        record.slot = QStringLiteral("pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(i % 7);
        const cli::AuditStore::Kept kept = store.append(record);
        if (!kept.error.isEmpty()) {
            err << "trailgen: " << kept.error << '\n';
            return 1;
        }
    }
    return 0;
}
