// The simulated modem as a program built for Windows sees it: served by
// corvella-modem-sim outside this process (the simulator needs POSIX
// pseudo-terminals), reached through a COM port, and watched through the
// record the simulator writes of every command it receives.
//
//   CORVELLA_REMOTE_MODEM=COM5;Z:\tmp\records\modem-1.log
//
// Only what a benchmark or a test that merely talks to the modem needs is
// here: the port's name and the commands received. Faults are scripted on
// the simulator's own command line instead.

#include "modemsimulator.h"

#include <QFile>
#include <QThread>

struct ModemSimulator::Impl {
    QString port;
    QString record;
    qint64 recordStart = 0;
};

ModemSimulator::ModemSimulator(const QString &linkPath) : d(std::make_unique<Impl>())
{
    Q_UNUSED(linkPath);
    const QStringList parts = qEnvironmentVariable("CORVELLA_REMOTE_MODEM").split(u';');
    if (parts.size() == 2) {
        d->port = parts.at(0);
        d->record = parts.at(1);
    }
}

ModemSimulator::~ModemSimulator() = default;

bool ModemSimulator::start()
{
    return !d->port.isEmpty() && QFile::exists(d->record);
}

QString ModemSimulator::portName() const
{
    return d->port;
}

QList<QByteArray> ModemSimulator::receivedCommands() const
{
    QFile file(d->record);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(d->recordStart))
        return {};
    QList<QByteArray> commands;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A line still being written is not a whole command yet.
        if (!line.endsWith('\n'))
            break;
        line.chop(1);
        commands << line;
    }
    return commands;
}

void ModemSimulator::clearReceivedCommands()
{
    d->recordStart = QFile(d->record).size();
}

bool ModemSimulator::waitForCommand(const QByteArray &command, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (receivedCommands().contains(command))
            return true;
        QThread::msleep(20);
    }
    return false;
}
