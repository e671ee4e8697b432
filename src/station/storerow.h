#pragma once

// One line of the trail as the server keeps it: its id (the line's own, or
// for a line written before lines had one, the sha256 of its bytes), the
// attachment it belongs to, its kind and the members a query looks for,
// and the whole line.

#include <QByteArray>
#include <QString>
#include <optional>

namespace cli
{

struct StoreRow {
    QString id;
    QString attachment;
    // started, finished, label or shift; finished for a line of an older
    // form, which was one attachment's whole record.
    QString kind;
    QString station;
    QString operatorName;
    QString label;
    QString outcome;
    QString result;
    std::optional<int> exitCode;
    QString port;
    QString slot;
    // ISO 8601 times, empty where the line has none that reads as a time.
    QString started;
    QString ended;
    QString at;
    // The line, as JSON text the server takes (a NUL in a text, which the
    // server refuses, made U+FFFD).
    QByteArray record;
    // The time a person would say the record is of: the line's end, its
    // moment, or its start.
    QString when() const;
};

// The line's row (the line without its new line); unset for a line that is
// no JSON object (a crash's torn piece, damage).
std::optional<StoreRow> StoreRowOf(const QByteArray &line);
// The id of a line that carries none: the sha256 of its bytes, in hex.
QString DerivedLineId(const QByteArray &line);
// The line's id, its own or derived; empty for a line that is no record.
QString LineIdOf(const QByteArray &line);

} // namespace cli
