#pragma once

// The provisioning bench's audit trail: one JSON object a line, appended
// whole and on disk before the bench goes on. Each line of this version's
// form (schema 3) names its kind in "record" and carries an "id" of its own:
//
// - "started": a modem recognised, on the disk before its first command
//   that reads or writes a setting;
// - "finished": the attachment's end, with its verdict and outcome; the two
//   lines of one attachment share its "attachment" id;
// - "label" and "shift": a label given after the finished line, a new
//   shift begun.
//
// A finished line:
//
//   {"started":"2026-12-15T09:14:03.120Z","ended":"2026-12-15T09:14:18.500Z",
//    "port":"/dev/ttyUSB0","host":"bancada-2","profile":"frota.json",
//    "profile_sha256":"…","before":{…profile…},"after":{…profile…},
//    "result":"ok","exit_code":0,"error":"","settings":[…],
//    "schema":2,"version":"1.0.5.0","station":"bancada-2","operator":"Ana",
//    "slot":"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
//    "adapter":{"vendor_id":"1a86","product_id":"7523","serial_number":null,
//               "manufacturer":"QinHeng Electronics","description":"USB Serial"},
//    "id":"…","record":"finished","attachment":"…","outcome":"pass",
//    "label":null,"attempt":null}
//
// A line without "schema" is of the first form (1), before the station,
// the operator, the version, the slot and the adapter were kept; a line
// without "record" (forms 1 and 2) is a finished line, its outcome derived
// from its result and exit code.
//
// An attachment whose started line has no finished line (a power cut, a
// kill) is found when a station opens the trail: it appends a finished line
// with "result":"aborted" for it.
//
// A crash or a power cut can leave at most the last line torn (no closing
// new line); the reader skips such a line and says so, and the writer starts
// its next line on a line of its own, so the torn piece never swallows a
// whole record.

#include "profile/profile.h"
#include "station/attachmentoutcome.h"
#include "text/orderedjson.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace cli
{

// The form of the records this version writes; a line without one is of
// the first form.
inline constexpr int kAuditSchema = 3;

// A fresh id for a line or an attachment: a random UUID, unique across
// benches, what a server keys a row on.
QString NewRecordId();

// The result of an attachment whose unit had no label where the bench
// requires one: a failure of the bench's own, whatever the modem holds.
inline constexpr char kNoLabelResult[] = "no_label";

// The USB adapter a modem was attached through, as the system describes
// it; each text empty where it says nothing.
struct AuditAdapter {
    // Four hexadecimal digits, "1a86".
    QString vendorId;
    QString productId;
    QString serialNumber;
    QString manufacturer;
    QString description;
};

// An attachment's started line: the modem recognised, nothing read or
// written yet.
struct AuditStart {
    QString id = NewRecordId();
    // Shared with the attachment's finished line.
    QString attachment;
    QDateTime started;
    QString port;
    QString host;
    QString station;
    std::optional<QString> operatorName;
    QString version;
    QString slot;
    std::optional<AuditAdapter> adapter;
    QString profileName;
    QString profileSha256;
    // The label known at that point, unset for none.
    std::optional<QString> label;
};

// A new shift begun: the shift's counts start again from zero.
struct AuditShift {
    QString id = NewRecordId();
    QDateTime at;
    QString station;
    std::optional<QString> operatorName;
};

// An attachment's finished line.
struct AuditRecord {
    QString id = NewRecordId();
    QString attachment;
    QDateTime started;
    // Invalid (null in the line) for an attachment found never ended.
    QDateTime ended;
    // The attachment's length by a clock that only goes forward, whatever
    // the wall clock did meanwhile; unset where it is not known.
    std::optional<qint64> durationMs = 0;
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
    // Unset (null in the line) for an attachment found never ended.
    std::optional<int> exitCode = 0;
    QString error;
    AttachmentOutcome outcome = AttachmentOutcome::Pass;
    // The attachment's label, unset for none; which finished line this is
    // for that label in the trail, counting this one (unset without one).
    std::optional<QString> label;
    std::optional<int> attempt;
    // For a write whose first command went out, per setting: what the modem
    // holds against the profile and what became of its command (the
    // objects of provision's JSON line); an empty array otherwise.
    OrderedJson settings = OrderedJson::array({});
    // The program's version that wrote the record.
    QString version;
    // The bench's id, and who worked at it (unset when nobody said).
    QString station;
    std::optional<QString> operatorName;
    // Where the port sits (a /dev/serial/by-path link), empty where the
    // system names no place; the adapter, unset when the port is none.
    QString slot;
    std::optional<AuditAdapter> adapter;
};

// A label given or corrected after its attachment's finished line was
// written; the newest label line of an attachment is its label.
struct AuditLabel {
    QString id = NewRecordId();
    QString attachment;
    // Unset (null in the line) where the attachment lost its label to
    // another unit by a correction.
    std::optional<QString> label;
    QDateTime at;
    QString station;
    std::optional<QString> operatorName;
};

// The record as one JSON line, new line included.
QByteArray AuditLine(const AuditRecord &record);
QByteArray AuditLine(const AuditStart &start);
QByteArray AuditLine(const AuditShift &shift);
QByteArray AuditLine(const AuditLabel &label);

// An attachment's finished line with what its started line says, the rest
// still to be filled in.
AuditRecord FinishedRecord(const AuditStart &start);
// The finished line a station appends for an attachment whose start it
// found without an end: the started line's members, "result":"aborted",
// no end, no length, no exit code.
AuditRecord AbortedRecord(const AuditStart &start);

// A line's kind, from its "record" member; a line without one (forms 1
// and 2) is a finished line.
// A line whose "record" names a kind this version does not know (one a
// later version added) is Other: no damage, and no attachment.
enum class AuditKind { Started, Finished, Label, Shift, Other };

// A record as a store gives it back: what was kept, as it was kept. A trail
// may hold what no bench of this version wrote (an older bench's line, an
// edited file), so the times stay the texts they were, and an exit code
// that is no code is kept as what stood there, to be shown as invalid.
struct AuditEntry {
    AuditKind kind = AuditKind::Finished;
    // The line's own id and its attachment's; empty in lines of the older
    // forms.
    QString id;
    QString attachment;
    // ISO 8601 in UTC, as written.
    QString started;
    QString ended;
    // The attachment's length by the clock that only goes forward; unset in
    // a trail written before it had one, or where it is no length.
    std::optional<double> durationMs;
    QString port;
    QString host;
    QString profileName;
    QString profileSha256;
    QString result;
    // A whole number from 0 to 255; otherwise unset, and invalidExitCode is
    // what stood there instead, as JSON text (2.5, "0", null).
    std::optional<int> exitCode;
    QString invalidExitCode;
    QString error;
    // The line's own outcome where it names a known one, else the one its
    // result and exit code make.
    AttachmentOutcome outcome = AttachmentOutcome::Fail;
    std::optional<QString> label;
    std::optional<int> attempt;
    // What the modem held before and after, each value as text in the
    // profile's form (true, 8080); a setting that is not there is missing.
    QMap<Setting, QString> before;
    QMap<Setting, QString> after;
    // The record's form: 1 for a line without one.
    int schema = 1;
    // Empty where the line has none (null, or a line of the first form);
    // the operator and the station are unset then, to tell them from an
    // empty text.
    QString version;
    std::optional<QString> station;
    std::optional<QString> operatorName;
    QString slot;
    AuditAdapter adapter;
    // When a label or a shift line was written, ISO 8601 in UTC.
    QString at;
};

// The totals of a trail, counted line by line.
struct AuditCounts {
    qint64 attachments = 0;
    qint64 written = 0;
    qint64 held = 0;
    // Attachments whose line could not be added to the trail (the bench's
    // own count): failures, whatever the modem got.
    qint64 unrecorded = 0;
    // Records left out of a listing by time because their start is no
    // time.
    qint64 untimed = 0;
    // The last line had no closing new line: a write that a crash cut short.
    bool tornLast = false;
    // Whole lines that are no record, by line number (from 1); only the
    // first few are kept, damaged counts them all.
    QList<qint64> damagedLines;
    qint64 damaged = 0;
    // The attachments of each outcome.
    OutcomeCounts outcomes;

    qint64 of(AttachmentOutcome outcome) const { return outcomes.of(outcome); }
    // One attachment as the bench counts it; recorded: its record was kept
    // (one that was not is the bench's error, whatever the modem got).
    void count(const AuditRecord &record, bool recorded);
    // One attachment as a store gives it back.
    void count(const AuditEntry &entry);
    void countDamaged(qint64 lineNumber);
};

// A whole trail's bytes, read at once (a store reads its records one at a
// time instead: AuditStore::readBack).
struct AuditTrail {
    // Every whole line that is a finished line, in the file's order.
    QList<QJsonObject> records;
    // The last line had no closing new line: a write that a crash cut short.
    bool tornLast = false;
    // Whole lines elsewhere that are no JSON object, by line number (from 1):
    // the torn end of an earlier run, or damage from outside.
    QList<int> damagedLines;
};
// Reads a trail's bytes; never fails, whatever they are.
AuditTrail ReadAuditTrail(const QByteArray &bytes);

// What one line of a trail is: a line of the right shape for its kind (a
// finished line an object with its times, port, result and exit code; a
// started line with its time, port and attachment; a label line with its
// attachment and label; a shift line with its time), or damaged. An exit code that is
// no whole number from 0 to 255 still makes a record, shown as invalid.
std::optional<AuditEntry> AuditEntryOf(const QByteArray &line);
// A line's object as an entry, whatever its members hold.
AuditEntry AuditEntryFrom(const QJsonObject &record);

// One attachment's row of the table (escaped for a terminal, cells not cut;
// its start in local time, its result in words) and of the CSV (as kept:
// the times in UTC, the result by its JSON name), its fields quoted and
// parted by separator.
QStringList AuditTableRow(const AuditEntry &entry);
QStringList AuditTableHeaders();
QByteArray AuditCsvHeader(char separator = ',');
QByteArray AuditCsvRow(const AuditEntry &entry, char separator = ',');

// The trail as a table for a terminal, and as CSV for a spreadsheet, each
// closed by the totals (the CSV's totals go to the caller's stderr line, so
// that the file stays one header and one row per attachment).
QString AuditTable(const AuditTrail &trail);
QByteArray AuditCsv(const AuditTrail &trail);
// "12 ligações: 10 gravados, 1 já estava com o perfil, 1 falhou"
QString AuditTotals(const AuditTrail &trail);
QString AuditTotals(const AuditCounts &counts);

} // namespace cli
