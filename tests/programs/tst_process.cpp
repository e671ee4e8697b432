// The real program as a process: one copy at a time, a refused copy ends at
// once with exit code 0, and the guard goes with the process that held it,
// however it ended. The guard's lock file is the user's own: one that someone
// else put in the way does not keep the program from starting.

#include "waits.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Long enough for a copy that was not refused to be up and running.
constexpr int kSettle = 1500;

const QString kLockName = QStringLiteral("RazodadorUROR.lock");

// What may stand in the way of the lock: things any user can put in the
// shared temporary directory, and things in the per-user directory that only
// root could have put there.
enum class Planted {
    PredictableName,         // a lock file in the shared directory named after the user, held
    RuntimeDirOfAnotherUser, // the per-user directory's name, taken first
    RuntimeDirIsASymlink,    // that name leading to a directory with a held lock
    LockFileIsASymlink,      // the lock file leading to a held file elsewhere
    LockFileOfAnotherUser,   // the lock file given to another user, held
    LockFileIsADirectory,
};

// The per-user directory the program makes when XDG_RUNTIME_DIR is unset.
QString RuntimeDirName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return QStringLiteral("runtime-") + QString::fromLocal8Bit(user ? user->pw_name : "");
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

// Gives the file to the unprivileged user "nobody" (root only).
bool GiveAway(const QString &path)
{
    const passwd *nobody = ::getpwnam("nobody");
    return nobody &&
           ::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}

bool MakePrivateDir(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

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

    void guardWithoutARuntimeDirectory();
    void plantedLockDoesNotStopTheProgram_data();
    void plantedLockDoesNotStopTheProgram();

private:
    enum class Runtime { OwnDirectory, Unset };
    std::unique_ptr<QProcess> start(Runtime runtime = Runtime::OwnDirectory);
    static bool stillRunning(QProcess &process);
    bool holdLock(const QString &path);

    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    // Stands in for the shared temporary directory, world-writable and sticky.
    std::unique_ptr<QTemporaryDir> m_sharedTemp;
    // Locks held by this test, as another user's program would hold them.
    std::vector<int> m_heldLocks;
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
    m_sharedTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sharedTemp->isValid());
    QVERIFY(::chmod(QFile::encodeName(m_sharedTemp->path()).constData(), 01777) == 0);
}

void TestProcess::cleanup()
{
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(waits::kProgramMs)) {
                process->kill();
                process->waitForFinished(waits::kProgramMs);
            }
        }
    }
    m_processes.clear();
    for (const int fd : m_heldLocks)
        ::close(fd);
    m_heldLocks.clear();
    m_runtimeDir.reset();
    m_sharedTemp.reset();
}

std::unique_ptr<QProcess> TestProcess::start(Runtime runtime)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (runtime == Runtime::OwnDirectory) {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir->path());
    } else {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), m_sharedTemp->path());
    }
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
    QVERIFY(first->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*first));

    auto second = start();
    QVERIFY(second->waitForStarted(waits::kProgramMs));
    QVERIFY(second->waitForFinished(waits::kProgramMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardOutput().isEmpty());

    QCOMPARE(first->state(), QProcess::Running);
    m_processes.push_back(std::move(first));
}

void TestProcess::copyAfterAKilledOneRuns()
{
    auto first = start();
    QVERIFY(first->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*first));

    // SIGKILL: the program has no chance to release anything itself.
    first->kill();
    QVERIFY(first->waitForFinished(waits::kProgramMs));
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);

    auto next = start();
    QVERIFY(next->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*next));
    m_processes.push_back(std::move(next));
}

void TestProcess::copyAfterAClosedOneRuns()
{
    auto first = start();
    QVERIFY(first->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*first));

    // SIGTERM ends the program without its window being closed; the guard
    // must not outlive it either way.
    first->terminate();
    QVERIFY(first->waitForFinished(waits::kProgramMs));

    auto next = start();
    QVERIFY(next->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*next));

    // And while that one runs, a further copy is refused again.
    auto refused = start();
    QVERIFY(refused->waitForFinished(waits::kProgramMs));
    QCOMPARE(refused->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    m_processes.push_back(std::move(next));
}

// Creates the file if need be and holds an exclusive lock on it until the
// test ends.
bool TestProcess::holdLock(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_heldLocks.push_back(fd);
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Without XDG_RUNTIME_DIR the guard still works, from a directory of the
// user's own in the temporary directory that no one else may write to.
void TestProcess::guardWithoutARuntimeDirectory()
{
    auto first = start(Runtime::Unset);
    QVERIFY(first->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*first));

    auto second = start(Runtime::Unset);
    QVERIFY(second->waitForFinished(waits::kProgramMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    m_processes.push_back(std::move(first));

    const QFileInfo dir(QDir(m_sharedTemp->path()).filePath(RuntimeDirName()));
    QVERIFY(dir.isDir() && !dir.isSymLink());
    QCOMPARE(dir.ownerId(), uint(::geteuid()));
    QCOMPARE(dir.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                    QFileDevice::WriteUser | QFileDevice::ExeUser);
    QVERIFY(QFileInfo(dir.filePath() + QLatin1Char('/') + kLockName).isFile());
}

void TestProcess::plantedLockDoesNotStopTheProgram_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::newRow("predictable name in the shared directory, held") << Planted::PredictableName;
    QTest::newRow("runtime directory of another user") << Planted::RuntimeDirOfAnotherUser;
    QTest::newRow("runtime directory is a symlink") << Planted::RuntimeDirIsASymlink;
    QTest::newRow("lock file is a symlink to a held file") << Planted::LockFileIsASymlink;
    QTest::newRow("lock file of another user, held") << Planted::LockFileOfAnotherUser;
    QTest::newRow("lock file is a directory") << Planted::LockFileIsADirectory;
}

// Whatever was planted is passed over: the program starts (unguarded where
// it has no lock file of its own) and does not use the planted lock.
void TestProcess::plantedLockDoesNotStopTheProgram()
{
    QFETCH(Planted, planted);
    const QDir shared(m_sharedTemp->path());
    const QString runtimeDir = shared.filePath(RuntimeDirName());
    const QString lockFile = runtimeDir + QLatin1Char('/') + kLockName;
    const bool needsAnotherUser =
        planted == Planted::RuntimeDirOfAnotherUser || planted == Planted::LockFileOfAnotherUser;
    if (needsAnotherUser && !IsRoot())
        QSKIP("Only root can give a file to another user");

    switch (planted) {
    case Planted::PredictableName: {
        const QString predictable =
            shared.filePath(QStringLiteral("RazodadorUROR-%1.lock").arg(::getuid()));
        QVERIFY(holdLock(predictable));
        if (IsRoot())
            QVERIFY(GiveAway(predictable));
        break;
    }
    case Planted::RuntimeDirOfAnotherUser:
        QVERIFY(MakePrivateDir(runtimeDir));
        QVERIFY(holdLock(lockFile));
        QVERIFY(GiveAway(lockFile));
        QVERIFY(GiveAway(runtimeDir));
        break;
    case Planted::RuntimeDirIsASymlink: {
        const QString elsewhere = shared.filePath(QStringLiteral("elsewhere"));
        QVERIFY(MakePrivateDir(elsewhere));
        QVERIFY(holdLock(elsewhere + QLatin1Char('/') + kLockName));
        QVERIFY(QFile::link(elsewhere, runtimeDir));
        break;
    }
    case Planted::LockFileIsASymlink: {
        const QString held = shared.filePath(QStringLiteral("held.lock"));
        QVERIFY(MakePrivateDir(runtimeDir));
        QVERIFY(holdLock(held));
        QVERIFY(QFile::link(held, lockFile));
        break;
    }
    case Planted::LockFileOfAnotherUser:
        QVERIFY(MakePrivateDir(runtimeDir));
        QVERIFY(holdLock(lockFile));
        QVERIFY(GiveAway(lockFile));
        break;
    case Planted::LockFileIsADirectory:
        QVERIFY(MakePrivateDir(runtimeDir));
        QVERIFY(MakePrivateDir(lockFile));
        break;
    }

    auto process = start(Runtime::Unset);
    QVERIFY(process->waitForStarted(waits::kProgramMs));
    QVERIFY(stillRunning(*process));
    m_processes.push_back(std::move(process));
}

QTEST_GUILESS_MAIN(TestProcess)
#include "tst_process.moc"
