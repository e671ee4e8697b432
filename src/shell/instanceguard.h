#pragma once

#include <QString>

// The single-instance guard, keyed by a name and held for the life of the
// process; the system releases it when the process ends, however it ends.
// Returns false when another process already holds it. When the guard
// cannot be made, Windows returns false too; elsewhere the guard is a lock
// file in a directory of the user's own, and when no such file can be had
// the answer is true: a file someone else may have put in the way must never
// keep the program from starting.
bool AcquireInstanceGuard(const QString &name);
