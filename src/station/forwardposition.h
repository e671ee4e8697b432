#pragma once

// How far a bench's trail has been sent to its server: the byte offset
// just past the last line sent, that line's start and its id. Kept in a
// small JSON file beside the trail (the trail's name with ".envio.json"),
// written whole to a new file, synced and put in place by a rename, so that
// a power cut leaves either the old position or the new one. The trail is
// never changed by it. A trail rewritten since (shorter than the offset, or
// another line where the last one sent was) is sent again from its start:
// the server keeps each record once.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace cli
{

struct ForwardPosition {
    qint64 offset = 0;
    qint64 lastStart = 0;
    QString lastId;
};

QString ForwardPositionPath(const QString &trailPath);
// The position kept; from the start when there is none or it cannot be
// read.
ForwardPosition ReadForwardPosition(const QString &trailPath);
// The words why it could not be kept, or empty.
QString WriteForwardPosition(const QString &trailPath, const ForwardPosition &position);

// The lines of the trail not sent yet.
struct Backlog {
    qint64 records = 0;
    // The time of the oldest of them (its end, or its moment); invalid for
    // none, or where it says no time.
    QDateTime since;
    // The trail is not the one the position was taken in: all of it waits.
    bool rewritten = false;
    // The trail cannot be read: the words why.
    QString error;
};
Backlog BacklogOf(const QString &trailPath, const ForwardPosition &position);

// The same count kept up to date while a bench runs: each call reads only
// the lines written since the last one, and those sent since, so that a
// long wait for the server does not make every new record read the whole
// backlog again. A trail changed under it is counted afresh.
class BacklogTally
{
public:
    Backlog at(const QString &trailPath, const ForwardPosition &position);

private:
    // The count covers the whole lines from m_from to m_to; the last of
    // them is m_lastLine, looked for again to see the trail is the same.
    qint64 m_from = -1;
    qint64 m_to = 0;
    QByteArray m_lastLine;
    Backlog m_counted;
};
// The position still stands for the trail: the line it names ends at its
// offset and is the one sent.
bool PositionHolds(const QString &trailPath, const ForwardPosition &position);

// "12 registros aguardando o servidor desde 14:02", or that none waits.
QString BacklogWords(const Backlog &backlog, const QDateTime &now);

} // namespace cli
