/*
 * Scans /proc for given process names and words a Portuguese warning for one match. Nothing is
 * cached, so a listed program may have exited by the time its note is shown.
 */
#include "link/portgrabbers.h"

#include <QDir>
#include <QFile>

#include <algorithm>

QList<RunningProgram> RunningPrograms(const QStringList &names)
{
    QList<RunningProgram> running;
#ifdef Q_OS_LINUX
    // Each process's name is in /proc/PID/comm, readable for every process.
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A process may exit between the listing and this open; it is then skipped.
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // The kernel ends comm with a newline and cuts a program's name to 15 characters, so a
        // longer entry in names never matches.
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        if (names.contains(name))
            running << RunningProgram{name, pid};
    }
    // The listing comes in text order, where 1000 stands before 999.
    std::sort(running.begin(), running.end(),
              [](const RunningProgram &a, const RunningProgram &b) { return a.pid < b.pid; });
#else
    Q_UNUSED(names);
#endif
    return running;
}

QList<RunningProgram> RunningPortGrabbers()
{
    return RunningPrograms({QStringLiteral("ModemManager"), QStringLiteral("brltty")});
}

QString PortGrabberNote(const RunningProgram &program)
{
    const QString running = QStringLiteral("o ") + program.name +
                            QStringLiteral(" está rodando (PID ") + QString::number(program.pid) +
                            QStringLiteral("): ");
    // Any name other than brltty gets the ModemManager text.
    if (program.name == u"brltty")
        return running + QStringLiteral("ele toma adaptadores USB CH340 e CP210x logo que são "
                                        "ligados; veja corvella-cli doctor");
    return running + QStringLiteral("ele sonda as portas USB que aceitam comandos AT, como a de "
                                    "um modem, e as segura por uns 10 s; veja corvella-cli doctor");
}
