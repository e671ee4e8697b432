#pragma once

// Where the station's records go, and where they are read back from. The
// watcher hands each attachment's start and end to its store and goes on
// with the verdict the store gives; the audit reads the records back, one at
// a time, as entries. How and where the records are kept (a JSON-lines file on this
// machine, a database server) is the store's alone. A second store is one
// more class like JsonLinesStore, chosen where the watcher or the audit is
// set up.

#include "station/audittrail.h"

#include <QString>
#include <functional>

namespace cli
{

class AuditStore
{
public:
    virtual ~AuditStore() = default;

    // Makes the store ready before the first modem, for this station alone
    // (a second station writing the same store at once would make the
    // first one's running attachments look cut short): the words why it
    // cannot be, or an empty string.
    virtual QString open() = 0;

    struct Kept {
        // What went wrong, in words; empty when the record is kept.
        QString error;
        // Something the operator should know although the record is kept
        // (the file was replaced under the station, say); empty for none.
        QString note;
    };
    // Keeps the record (an attachment's finished line) durably before
    // returning.
    virtual Kept append(const AuditRecord &record) = 0;
    // Keeps an attachment's started line durably before returning.
    virtual Kept appendStarted(const AuditStart &start) = 0;
    // Keeps a shift line (a new shift begun) durably before returning.
    virtual Kept appendShift(const AuditShift &shift) = 0;
    // Keeps a label line (a label given or corrected after the attachment's
    // finished line) durably before returning.
    virtual Kept appendLabel(const AuditLabel &label) = 0;

    // Makes the store ready to be read: the words why it cannot be, or an
    // empty string.
    virtual QString openToRead() = 0;
    // Hands over every line kept, of every kind, one at a time, from the
    // first, as the entry it reads back as; the counts say what was read
    // (damage and a last line cut short; no attachments). Each call reads
    // the store again from its start, so that a report can take two passes.
    virtual AuditCounts readLines(const std::function<void(const AuditEntry &)> &take) = 0;

    // The attachments kept (the finished lines), one at a time, from the
    // first; then each attachment begun and never ended (its started line
    // without a finished one: a power cut, a kill, or a bench still at it),
    // as a finished line with the result "aborted" and no end. The counts
    // say what was read, damage and a last line cut short included. Reads
    // the store again from its start, as readLines().
    AuditCounts readBack(const std::function<void(const AuditEntry &)> &take);
};

} // namespace cli
