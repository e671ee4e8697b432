#pragma once

// Running one of the project's programs as a process, the way a user starts
// it, and taking what it said and how it ended.

#include "waits.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What a program said and how it ended.
struct ProgramRun {
    // -1 when it did not start, did not end in time or crashed.
    int exitCode = -1;
    QString out;
    QString err;
    // Standard output as the program wrote it.
    QByteArray rawOut;
};

// How a program is started; everything unset is the test's own.
struct ProgramStart {
    // Runs in the child before the program (to drop privileges, say).
    std::function<void()> childSetup;
    QString workingDirectory;
    std::optional<QProcessEnvironment> environment;
};

// Starts program with arguments and waits until it runs (or failed to).
inline std::unique_ptr<QProcess> StartProgram(const QString &program, const QStringList &arguments,
                                              const ProgramStart &how = {})
{
    auto process = std::make_unique<QProcess>();
    if (how.childSetup)
        process->setChildProcessModifier(how.childSetup);
    if (!how.workingDirectory.isEmpty())
        process->setWorkingDirectory(how.workingDirectory);
    process->setProcessEnvironment(
        how.environment.value_or(QProcessEnvironment::systemEnvironment()));
    process->start(program, arguments);
    process->waitForStarted();
    return process;
}

// Waits for the program's end, for at most limitMs; one still running then is
// killed and counts as not ended.
inline ProgramRun FinishProgram(QProcess &process, int limitMs = waits::kProgramMs)
{
    ProgramRun run;
    if (process.error() == QProcess::FailedToStart)
        return run;
    // A process the event loop has already seen end is not waited for.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.rawOut = process.readAllStandardOutput();
    run.out = QString::fromLocal8Bit(run.rawOut);
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

inline ProgramRun RunProgram(const QString &program, const QStringList &arguments,
                             const ProgramStart &how = {}, int limitMs = waits::kProgramMs)
{
    const std::unique_ptr<QProcess> process = StartProgram(program, arguments, how);
    return FinishProgram(*process, limitMs);
}

// Asks a program still running to end (SIGTERM), and kills it if it has not
// within limitMs.
inline void StopProgram(QProcess &process, int limitMs = waits::kEventMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(limitMs);
    }
}
