#pragma once

// What on this computer can keep a real modem from being configured, each
// with the commands that mend it: the user's groups and the ports'
// permissions, ModemManager and brltty, stale lock files, the display the
// window needs. Looked at, never changed.

#include <QList>
#include <QString>
#include <QStringList>

namespace cli
{

struct Finding {
    enum class Status { Ok, Problem, Note };
    // The check's name in a JSON line: group, port, modemmanager, brltty,
    // lock, display.
    QString check;
    Status status = Status::Ok;
    // What was found, in words.
    QString text;
    // What mends it: commands to run, in their order, and what to do after.
    QStringList fix;
};

// Every check, in the order a technician would go through them. ports are
// looked at beside those the system lists.
QList<Finding> CheckMachine(const QStringList &ports);

} // namespace cli
