// Appends made-up attachments to a bench's trail through the bench's own
// store (JsonLinesStore, each line synced as watch writes it), for the
// store's tests and benchmark: many records without waiting on modems.
//
//   trailgen TRAIL COUNT STATION [OPERATOR]
//   trailgen --every-kind TRAIL STATION OPERATOR
//
// The second makes a trail with a line of each form and kind: a finished
// line of form 2 (no id), a shift line, two attachments each with its
// started and finished lines (the first labelled at its start, the second
// without one), two label lines for the second (the newer one its label),
// a label line taking the first one's label away, and a third attachment,
// labelled at its start, started and never finished, as a power cut
// leaves it. All but the older line go through the bench's own store.

#include "station/audittrail.h"
#include "station/jsonlinesstore.h"
#include "station/trailfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace
{

QString Iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray LineOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Appends raw lines through the trail's own writer: the words why not.
QString AppendLines(const QString &path, const QList<QByteArray> &lines)
{
    cli::TrailFile file;
    if (QString why = file.open(path); !why.isEmpty())
        return why;
    for (const QByteArray &line : lines)
        if (QString why = file.append(line).error; !why.isEmpty())
            return why;
    return {};
}

int EveryKind(const QString &path, const QString &station, const QString &operatorName)
{
    QTextStream err(stderr);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QJsonObject older{
        {"started", Iso(start)}, {"ended", Iso(start.addSecs(20))},
        {"port", "/dev/ttyUSB0"}, {"host", station},
        {"profile", "frota.json"}, {"profile_sha256", QString(64, QLatin1Char('b'))},
        {"result", "ok"}, {"exit_code", 0}, {"error", ""}, {"settings", QJsonArray()},
        {"schema", 2}, {"version", "1.0.4.0"}, {"station", station}, {"operator", operatorName},
        {"slot", ""}, {"adapter", QJsonValue()}};
    if (QString why = AppendLines(path, {LineOf(older)}); !why.isEmpty()) {
        err << "trailgen: " << why << '\n';
        return 1;
    }
    QList<cli::AuditStart> starts;
    {
        cli::JsonLinesStore store(path);
        if (const QString why = store.open(); !why.isEmpty()) {
            err << "trailgen: " << why << '\n';
            return 1;
        }
        cli::AuditShift shift;
        shift.at = start.addSecs(60);
        shift.station = station;
        shift.operatorName = operatorName;
        if (const QString why = store.appendShift(shift).error; !why.isEmpty()) {
            err << "trailgen: " << why << '\n';
            return 1;
        }
        for (int i = 0; i < 3; ++i) {
            cli::AuditStart begun;
            begun.attachment = cli::NewRecordId();
            begun.started = start.addSecs(120 + 60 * i);
            begun.port = QStringLiteral("/dev/ttyUSB%1").arg(i);
            begun.host = station;
            begun.station = station;
            begun.operatorName = operatorName;
            begun.version = QStringLiteral("1.0.5.0");
            begun.slot = QStringLiteral("pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(i);
            begun.profileName = QStringLiteral("frota.json");
            begun.profileSha256 = QString(64, QLatin1Char('a'));
            if (i != 1)
                begun.label = QStringLiteral("ETQ-%1").arg(i);
            starts << begun;
            QString why = store.appendStarted(begun).error;
            // The third is left begun, as a power cut leaves it.
            if (why.isEmpty() && i < 2) {
                cli::AuditRecord record = cli::FinishedRecord(begun);
                record.ended = begun.started.addSecs(15);
                record.durationMs = 15000;
                record.result = i == 0 ? QStringLiteral("ok") : QStringLiteral("partial_write");
                record.exitCode = i == 0 ? 0 : 8;
                record.outcome = i == 0 ? cli::AttachmentOutcome::Pass : cli::AttachmentOutcome::Fail;
                record.attempt = i == 0 ? std::optional<int>(1) : std::nullopt;
                why = store.append(record).error;
            }
            if (!why.isEmpty()) {
                err << "trailgen: " << why << '\n';
                return 1;
            }
        }
        // The second one labelled twice after its end, the newer label its
        // own; the first one's label taken away.
        const std::pair<int, std::optional<QString>> given[] = {
            {1, QStringLiteral("ETQ-1-errada")}, {1, QStringLiteral("ETQ-1")}, {0, std::nullopt}};
        int n = 0;
        for (const auto &[which, text] : given) {
            cli::AuditLabel label;
            label.attachment = starts.at(which).attachment;
            label.label = text;
            label.at = starts.at(which).started.addSecs(30 + n++);
            label.station = station;
            label.operatorName = operatorName;
            if (const QString why = store.appendLabel(label).error; !why.isEmpty()) {
                err << "trailgen: " << why << '\n';
                return 1;
            }
        }
    }
    // The attachments' ids, for the test to look them up.
    QTextStream out(stdout);
    for (const cli::AuditStart &begun : starts)
        out << begun.attachment << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() == 5 && arguments.at(1) == u"--every-kind")
        return EveryKind(arguments.at(2), arguments.at(3), arguments.at(4));
    if (arguments.size() < 4) {
        err << "usage: trailgen TRAIL COUNT STATION [OPERATOR]\n"
               "       trailgen --every-kind TRAIL STATION OPERATOR\n";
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
