#pragma once

// A process the system names as another program would be named: a copy of
// sleep called ModemManager shows as "ModemManager" in /proc/PID/comm, as
// the real daemon does, for as long as the test keeps it.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <memory>

class NamedProcess
{
public:
    // Starts a copy of sleep named name in folder; running() tells whether
    // the system names it so.
    NamedProcess(const QString &folder, const QString &name)
    {
        const QString program = folder + QLatin1Char('/') + name;
        if (!QFile::copy(QStringLiteral("/bin/sleep"), program) && !QFile::exists(program))
            return;
        m_process.start(program, {QStringLiteral("600")});
        if (!m_process.waitForStarted(10000))
            return;
        // The name is the program's from the exec on; wait for it, bounded.
        const QString comm = QStringLiteral("/proc/%1/comm").arg(m_process.processId());
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile file(comm);
            if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == name.toLocal8Bit()) {
                m_running = true;
                return;
            }
            QThread::msleep(10);
        }
    }
    ~NamedProcess()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    NamedProcess(const NamedProcess &) = delete;
    NamedProcess &operator=(const NamedProcess &) = delete;

    bool running() const { return m_running; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    bool m_running = false;
};
