#pragma once

// The provisioning bench's audit trail: one JSON object a line, one line per
// modem attachment, appended whole and on disk before the next modem's line.
//
//   {"started":"2026-12-15T09:14:03.120Z","ended":"2026-12-15T09:14:18.500Z",
//    "port":"/dev/ttyUSB0","host":"bancada-2","profile":"frota.json",
//    "profile_sha256":"…","before":{…profile…},"after":{…profile…},
//    "result":"ok","exit_code":0,"error":"","settings":[…]}
//
// A crash or a power cut can leave at most the last line torn (no closing
// new line); the reader skips such a line and says so, and the writer starts
// its next line on a line of its own, so the torn piece never swallows a
// whole record.

#include "profile/profile.h"
#include "text/orderedjson.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli
{

struct AuditRecord {
    QDateTime started;
    QDateTime ended;
    // The attachment's length by a clock that only goes forward, whatever
    // the wall clock did meanwhile.
    qint64 durationMs = 0;
    QString port;
    QString host;
    // The profile's file name, and the sha256 of its bytes: the name says
    // which profile a person meant, the hash which one was really used.
    QString profileName;
    QString profileSha256;
    // What the modem held before and after; unset where it could not be
    // read.
    std::optional<WireSettings> before;
    std::optional<WireSettings> after;
    // As provision reports it ("ok", "partial_write", ...), or
    // "already_held" when the modem held the profile and nothing was
    // written.
    QString result;
    int exitCode = 0;
    QString error;
    // For a write whose first command went out, per setting: what the modem
    // holds against the profile and what became of its command (the
    // objects of provision's JSON line); an empty array otherwise.
    OrderedJson settings = OrderedJson::array({});
};

// The record as one JSON line, new line included.
QByteArray AuditLine(const AuditRecord &record);

// The totals of a trail, counted line by line.
struct AuditCounts {
    qint64 attachments = 0;
    qint64 written = 0;
    qint64 held = 0;
    // Attachments whose line could not be added to the trail (the bench's
    // own count): failures, whatever the modem got.
    qint64 unrecorded = 0;
    // The last line had no closing new line: a write that a crash cut short.
    bool tornLast = false;
    // Whole lines that are no record, by line number (from 1); only the
    // first few are kept, damaged counts them all.
    QList<qint64> damagedLines;
    qint64 damaged = 0;

    // One attachment; recorded: its line reached the trail.
    void count(const QJsonObject &record, bool recorded = true);
    void countDamaged(qint64 lineNumber);
};

struct AuditTrail {
    // Every whole line that is a JSON object, in the file's order.
    QList<QJsonObject> records;
    // The last line had no closing new line: a write that a crash cut short.
    bool tornLast = false;
    // Whole lines elsewhere that are no JSON object, by line number (from 1):
    // the torn end of an earlier run, or damage from outside.
    QList<int> damagedLines;
};
// Reads a trail's bytes; never fails, whatever they are.
AuditTrail ReadAuditTrail(const QByteArray &bytes);

// What one line of a trail is: a record of the right shape (an object with
// its times, port, result and exit code), or damaged. An exit code that is
// no whole number from 0 to 255 still makes a record, shown as invalid.
std::optional<QJsonObject> AuditRecordOf(const QByteArray &line);

// One attachment's row of the table (escaped for a terminal, cells not cut)
// and of the CSV.
QStringList AuditTableRow(const QJsonObject &record);
QStringList AuditTableHeaders();
QByteArray AuditCsvHeader();
QByteArray AuditCsvRow(const QJsonObject &record);

// The trail as a table for a terminal, and as CSV for a spreadsheet, each
// closed by the totals (the CSV's totals go to the caller's stderr line, so
// that the file stays one header and one row per attachment).
QString AuditTable(const AuditTrail &trail);
QByteArray AuditCsv(const AuditTrail &trail);
// "12 ligações: 10 gravados, 1 já estava com o perfil, 1 falhou"
QString AuditTotals(const AuditTrail &trail);
QString AuditTotals(const AuditCounts &counts);

} // namespace cli
