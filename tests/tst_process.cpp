// The real program as a process: one copy at a time, a refused copy ends at
// once with exit code 0, and the guard goes with the process that held it,
// however it ended.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

constexpr int kWait = 30000;
// Long enough for a copy that was not refused to be up and running.
constexpr int kSettle = 1500;

} // namespace

class TestProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondCopyEndsAtOnce();
    void copyAfterAKilledOneRuns();
    void copyAfterAClosedOneRuns();

private:
    std::unique_ptr<QProcess> start();
    static bool stillRunning(QProcess &process);

    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestProcess::init()
{
    // Each test has a guard of its own, apart from any copy the user runs.
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtimeDir->isValid());
    QVERIFY(QFile::setPermissions(m_runtimeDir->path(), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner));
}

void TestProcess::cleanup()
{
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(kWait)) {
                process->kill();
                process->waitForFinished(kWait);
            }
        }
    }
    m_processes.clear();
    m_runtimeDir.reset();
}

std::unique_ptr<QProcess> TestProcess::start()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir->path());
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(CORVELLA_BIN), QStringList());
    return process;
}

bool TestProcess::stillRunning(QProcess &process)
{
    return !process.waitForFinished(kSettle) && process.state() == QProcess::Running;
}

void TestProcess::secondCopyEndsAtOnce()
{
    auto first = start();
    QVERIFY(first->waitForStarted(kWait));
    QVERIFY(stillRunning(*first));

    auto second = start();
    QVERIFY(second->waitForStarted(kWait));
    QVERIFY(second->waitForFinished(kWait));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardOutput().isEmpty());

    QCOMPARE(first->state(), QProcess::Running);
    m_processes.push_back(std::move(first));
}

void TestProcess::copyAfterAKilledOneRuns()
{
    auto first = start();
    QVERIFY(first->waitForStarted(kWait));
    QVERIFY(stillRunning(*first));

    // SIGKILL: the program has no chance to release anything itself.
    first->kill();
    QVERIFY(first->waitForFinished(kWait));
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);

    auto next = start();
    QVERIFY(next->waitForStarted(kWait));
    QVERIFY(stillRunning(*next));
    m_processes.push_back(std::move(next));
}

void TestProcess::copyAfterAClosedOneRuns()
{
    auto first = start();
    QVERIFY(first->waitForStarted(kWait));
    QVERIFY(stillRunning(*first));

    // SIGTERM ends the program without its window being closed; the guard
    // must not outlive it either way.
    first->terminate();
    QVERIFY(first->waitForFinished(kWait));

    auto next = start();
    QVERIFY(next->waitForStarted(kWait));
    QVERIFY(stillRunning(*next));

    // And while that one runs, a further copy is refused again.
    auto refused = start();
    QVERIFY(refused->waitForFinished(kWait));
    QCOMPARE(refused->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    m_processes.push_back(std::move(next));
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
