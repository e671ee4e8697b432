#pragma once

// Where the station's records go. The watcher hands each attachment's
// record to its store and goes on with the verdict the store gives; how and
// where the record is kept (a JSON-lines file on this machine, a database
// server) is the store's alone. A second store is one more class like
// JsonLinesStore, chosen where the watcher is set up.

#include "station/audittrail.h"

#include <QString>

namespace cli
{

class AuditStore
{
public:
    virtual ~AuditStore() = default;

    // Makes the store ready before the first modem: the words why it cannot
    // be, or an empty string.
    virtual QString open() = 0;

    struct Kept {
        // What went wrong, in words; empty when the record is kept.
        QString error;
        // Something the operator should know although the record is kept
        // (the file was replaced under the station, say); empty for none.
        QString note;
    };
    // Keeps the record durably before returning.
    virtual Kept append(const AuditRecord &record) = 0;
};

} // namespace cli
