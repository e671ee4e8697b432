#pragma once

// Who holds a serial port, as the system tells it, looked at before the port
// is opened: terminal programs and modem daemons mark a port they use with
// an advisory lock on the device (flock, as picocom takes) or a lock file
// named after it (LCK..ttyUSB0 under /run/lock or /var/lock, holding the
// owner's process number, as minicom and Qt programs write). Opening such a
// port anyway would have two programs take each other's replies.

#include <QList>
#include <QString>
#include <optional>

namespace cli
{

struct PortHolder {
    // 0 when the system does not say.
    qint64 pid = 0;
    // The program's name (/proc/PID/comm); empty when not known.
    QString program;
    // How it holds the port: "trava flock no dispositivo", "arquivo de
    // trava /run/lock/LCK..ttyUSB0".
    QString lock;
};

// The holder of the device's lock, if another live process holds one.
// Lock files of processes that are gone are ignored, as every program that
// honours them does; so are those whose process is alive but, as /proc
// shows where it is readable, does not have the device open (its number
// was given to another process since).
std::optional<PortHolder> FindPortHolder(const QString &device);

// The other processes that have the device open, lock or no lock, as far
// as the system lets this process see (its own user's processes, or all
// of them for root). Empty where the system does not tell.
QList<PortHolder> OpenedBy(const QString &device);

// A lock file under /run/lock or /var/lock (LCK..ttyUSB0) and the process
// it names.
struct LockFile {
    QString path;
    qint64 pid = 0;  // 0 when the file names none
    QString program; // the running process's name; empty when not known
    // The process it names is running; a lock of a process that is gone is
    // stale, and only keeps programs that honour it off the port.
    bool alive = false;
};
QList<LockFile> LockFiles();

// "picocom (PID 1234)", "o processo 1234", "outro programa".
QString HolderName(const PortHolder &holder);

} // namespace cli
