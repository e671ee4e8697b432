#pragma once

#include <QString>

// The single-instance guard, keyed by a name and held for the life of the
// process; the system releases it when the process ends, however it ends.
// Returns false when another process already holds it (or it cannot be made).
bool AcquireInstanceGuard(const QString &name);
