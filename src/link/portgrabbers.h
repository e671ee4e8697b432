#pragma once

// Programs that take serial ports from under a modem tool, where they run:
// ModemManager probes USB serial ports that answer AT commands, as a GPRS
// modem does, and holds them for about 10 s; brltty takes CH340 and CP210x
// adapters as soon as they are plugged in, for braille displays. Linux
// only: elsewhere none is ever found.

#include <QList>
#include <QString>
#include <QStringList>

struct RunningProgram {
    QString name; // as the system names the process (ModemManager, brltty)
    qint64 pid = 0;
};

// The running processes whose name is one of names, by process number.
QList<RunningProgram> RunningPrograms(const QStringList &names);

// ModemManager and brltty, where running.
QList<RunningProgram> RunningPortGrabbers();

// What a running grabber does to a modem's port, and where to read more:
// one sentence, the same for the window and the command line.
QString PortGrabberNote(const RunningProgram &program);
