// corvella-cli doctor on a machine prepared the way a technician's often is:
// a user outside the serial ports' group, ModemManager running, a lock file
// left behind by a program that ended, no display for the window. Each is
// found, and the command that mends it is given. watch says at its start
// that ModemManager is running.

#include "namedprocess.h"
#include "programrun.h"
#include "unprivileged.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// The same limit covers every doctor run. In the watch test it bounds the wait for the start
// message and then, afresh, the wait for the exit.
constexpr int kRunLimitMs = waits::kProgramMs;

// What one doctor run gave. The exit code stays -1 and the texts stay empty when the run yielded
// no exit code, and json stays empty unless --json was among the arguments, so a lookup then finds
// nothing instead of failing by itself.
struct Doctor {
    int exitCode = -1;
    QString out;
    QString err;
    QJsonObject json;
    // The checks of the given name.
    QList<QJsonObject> checks(const QString &name) const
    {
        // A name can stand for several checks, so they are gathered in the report's order. A
        // report with no "checks" array gives an empty list.
        QList<QJsonObject> found;
        for (const QJsonValue &check : json.value(QStringLiteral("checks")).toArray())
            if (check.toObject().value(QStringLiteral("check")).toString() == name)
                found << check.toObject();
        return found;
    }
    // The one check of the name whose text holds part.
    QJsonObject check(const QString &name, const QString &part = {}) const
    {
        // With part left empty the first check of the name is returned, because every text
        // contains the empty string. An empty object means none matched; Status() then gives an
        // empty string, which fails the comparison in the calling test.
        for (const QJsonObject &found : checks(name))
            if (found.value(QStringLiteral("text")).toString().contains(part))
                return found;
        return {};
    }
};

QStringList Fix(const QJsonObject &check)
{
    // The steps keep their order, which the tests compare. A check without "fix" gives an empty
    // list.
    QStringList fix;
    for (const QJsonValue &step : check.value(QStringLiteral("fix")).toArray())
        fix << step.toString();
    return fix;
}

QString Status(const QJsonObject &check)
{
    return check.value(QStringLiteral("status")).toString();
}

// childSetup and program let a test start a copy of the program as another user; env lets it
// change what the program sees of the session. The defaults run the built program as the current
// user.
Doctor RunDoctor(const QStringList &arguments, const std::function<void()> &childSetup = {},
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                 const QString &program = QStringLiteral(CORVELLA_CLI_BIN))
{
    const ProgramRun run = RunProgram(program, QStringList{QStringLiteral("doctor")} + arguments,
                                      {childSetup, QString(), env}, kRunLimitMs);
    Doctor doctor;
    // A negative code means there is no result to read, so the default Doctor goes back and the
    // caller's check for exit code 0 fails.
    if (run.exitCode < 0)
        return doctor;
    doctor.exitCode = run.exitCode;
    doctor.out = run.out;
    doctor.err = run.err;
    // Text that is not valid JSON parses to an empty object, so the mistake shows as missing
    // checks in the test.
    if (arguments.contains(QStringLiteral("--json")))
        doctor.json = QJsonDocument::fromJson(doctor.out.toUtf8()).object();
    return doctor;
}

QString Dump(const Doctor &doctor)
{
    return QString::number(doctor.exitCode) + QLatin1Char('\n') + doctor.out + doctor.err;
}

} // namespace

class TestDoctor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and around each data row, so both
    // rows of display() get a directory of their own.
    void init();
    void cleanup();

    void userOutsideTheGroup();
    void modemManagerRunning();
    void staleLockFile();
    void display_data();
    void display();
    void watchSaysOnceWhatMayTakeThePorts();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDoctor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDoctor::cleanup()
{
    // Deleting the object deletes the directory with what the test left in it, such as the device
    // node, the copied program or the profile.
    m_dir.reset();
}

// A user outside dialout, and a port of that group: both found, and the
// one command that lets the user in given for both.
void TestDoctor::userOutsideTheGroup()
{
    if (::geteuid() != 0)
        QSKIP("preparing a serial device node of the dialout group takes root");
    const group *dialout = ::getgrnam("dialout");
    if (!dialout || !unprivileged::Available())
        QSKIP("no dialout group, or no unprivileged user");
    // QTemporaryDir makes a directory its owner alone may enter. Without this the other user could
    // not reach the port or the program inside, and doctor would meet a different obstacle from
    // the one tested.
    QVERIFY(unprivileged::OpenToOthers(m_dir->path()));
    // A node as udev makes one for a USB adapter (the numbers of ttyS9).
    const QString port = m_dir->filePath(QStringLiteral("ttyUSB9"));
    const QByteArray path = QFile::encodeName(port);
    if (::mknod(path.constData(), S_IFCHR | 0660, ::makedev(4, 73)) != 0)
        QSKIP("this system lets no device node be made here");
    QCOMPARE(::chown(path.constData(), 0, dialout->gr_gid), 0);
    // The mode given to mknod is cut by the umask: with 022, 0660 would become 0640. Setting it
    // again gives exactly the crw-rw---- that the expected text quotes.
    QCOMPARE(::chmod(path.constData(), 0660), 0);

    const QString cli =
        unprivileged::ReachableProgram(QStringLiteral(CORVELLA_CLI_BIN), m_dir->path());
    QVERIFY2(!cli.isEmpty(), "a copy of corvella-cli the other user can start");
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const Doctor doctor =
        RunDoctor({QStringLiteral("--json"), port}, unprivileged::ChildSetup(), env, cli);
    // Finding problems is not a failure of the program: it exits with 0 and reports them through
    // "result".
    QVERIFY2(doctor.exitCode == 0, qPrintable(Dump(doctor)));
    QCOMPARE(doctor.json.value(QStringLiteral("result")).toString(), QStringLiteral("problems"));
    // The second step belongs to the fix because a session keeps the groups it got at login, so
    // usermod alone changes nothing for programs already running.
    const QStringList join{QStringLiteral("sudo usermod -aG dialout nobody"),
                           QStringLiteral("depois saia da sessão e entre de novo")};

    const QJsonObject groupCheck = doctor.check(QStringLiteral("group"));
    QCOMPARE(Status(groupCheck), QStringLiteral("problem"));
    QCOMPARE(groupCheck.value(QStringLiteral("text")).toString(),
             QStringLiteral("o usuário nobody não está no grupo dialout, dono das portas seriais"));
    QCOMPARE(Fix(groupCheck), join);

    // The path picks out this port's check, whatever other ports the machine has.
    const QJsonObject portCheck = doctor.check(QStringLiteral("port"), port);
    QCOMPARE(Status(portCheck), QStringLiteral("problem"));
    QCOMPARE(portCheck.value(QStringLiteral("text")).toString(),
             QStringLiteral("a porta ") + port +
                 QStringLiteral(" (crw-rw---- root:dialout) é do grupo dialout, e o usuário "
                                "nobody não pode abri-la"));
    QCOMPARE(Fix(portCheck), join);

    // In words, each problem with its commands under it.
    const Doctor words = RunDoctor({port}, unprivileged::ChildSetup(), env, cli);
    QVERIFY2(words.out.contains(
                 QStringLiteral("PROBLEMA  o usuário nobody não está no grupo dialout, dono das "
                                "portas seriais\n"
                                "            sudo usermod -aG dialout nobody\n"
                                "            depois saia da sessão e entre de novo\n")),
             qPrintable(words.out));
    // The number is left open because the machine may have further problems of its own. The
    // closing $ requires the summary to be the last line.
    QVERIFY2(words.out.contains(QRegularExpression(QStringLiteral("\n\\d+ problemas: conserte-os "
                                                                  "com os comandos acima\n$"))),
             qPrintable(words.out));
}

// A process the system names ModemManager, as the daemon is named.
void TestDoctor::modemManagerRunning()
{
    const NamedProcess modemManager(m_dir->path(), QStringLiteral("ModemManager"));
    QVERIFY2(modemManager.running(), "a process named ModemManager to run");

    const Doctor doctor = RunDoctor({QStringLiteral("--json")});
    QVERIFY2(doctor.exitCode == 0, qPrintable(Dump(doctor)));
    // The PID picks out the process started here, in case a real ModemManager runs as well. The
    // closing parenthesis matters: without it 123 would also match 1234.
    const QJsonObject check = doctor.check(QStringLiteral("modemmanager"),
                                           QStringLiteral("(PID %1)").arg(modemManager.pid()));
    QVERIFY2(!check.isEmpty(), qPrintable(Dump(doctor)));
    QCOMPARE(Status(check), QStringLiteral("problem"));
    QVERIFY2(check.value(QStringLiteral("text"))
                 .toString()
                 .startsWith(QStringLiteral("o ModemManager está rodando (PID ")),
             qPrintable(Dump(doctor)));
    // The first and last steps are pinned, and whatever stands between them is left free.
    QCOMPARE(Fix(check).first(), QStringLiteral("sudo systemctl disable --now ModemManager"));
    QVERIFY(Fix(check).last().contains(QStringLiteral("/usr/share/doc/corvella/udev/")));
}

// A lock file whose process has ended keeps every program that honours it
// off the port.
void TestDoctor::staleLockFile()
{
    // The test's own PID in the name keeps two runs at once from sharing a file, and makes the
    // path unique enough to find its check by.
    const QString lock =
        QStringLiteral("/run/lock/LCK..corvella-doctor-%1").arg(QCoreApplication::applicationPid());
    QFile file(lock);
    if (!file.open(QIODevice::WriteOnly))
        QSKIP("/run/lock cannot be written here");
    // A failed QVERIFY or QCOMPARE returns from the function at once. The guard removes the file
    // on that way out too, so no stale lock stays on the machine.
    const auto removeLock = qScopeGuard([lock] { QFile::remove(lock); });
    // The number of a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted(10000));
    // The number has to be read between start and finish, since QProcess gives 0 once the process
    // has ended. Waiting for the finish then reaps the child, so the number no longer belongs to a
    // zombie.
    const qint64 pid = ended.processId();
    QVERIFY(ended.waitForFinished(10000));
    // Lock files of this kind hold the PID as text padded to ten columns and a newline: 4321 is
    // written as six spaces and 4321.
    file.write(QStringLiteral("%1\n").arg(pid, 10).toLatin1());
    // Closing writes out the buffered text; before that doctor could find the file empty.
    file.close();

    const Doctor doctor = RunDoctor({QStringLiteral("--json")});
    QVERIFY2(doctor.exitCode == 0, qPrintable(Dump(doctor)));
    const QJsonObject check = doctor.check(QStringLiteral("lock"), lock);
    QCOMPARE(Status(check), QStringLiteral("problem"));
    QCOMPARE(check.value(QStringLiteral("text")).toString(),
             QStringLiteral("arquivo de trava velho ") + lock +
                 QStringLiteral(" (do processo %1, que já terminou)").arg(pid));
    QCOMPARE(Fix(check), QStringList{QStringLiteral("rm ") + lock});
}

void TestDoctor::display_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("fix");
    // The empty display stands for an unset variable. Having none is a mere note with no fix,
    // while one that is set but leads nowhere is a problem.
    QTest::newRow("none") << QString() << "note"
                          << "";
    QTest::newRow("a display nobody serves")
        << ":4711"
        << "problem"
        << "abra a janela de dentro da sessão gráfica, ou numa tela virtual: xvfb-run corvella";
}

void TestDoctor::display()
{
    QFETCH(QString, display);
    QFETCH(QString, status);
    QFETCH(QString, fix);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A Wayland session on the developer's machine would otherwise be inherited and could change
    // the answer.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Removed, not set to an empty value, so that the program sees the variable as absent.
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    const Doctor doctor = RunDoctor({QStringLiteral("--json")}, {}, env);
    const QJsonObject check = doctor.check(QStringLiteral("display"));
    QVERIFY2(!check.isEmpty(), qPrintable(Dump(doctor)));
    QCOMPARE(Status(check), status);
    // An empty fix list joins to an empty string, which is what the "none" row expects.
    QCOMPARE(Fix(check).join(QLatin1Char('\n')), fix);
}

// A bench started while ModemManager runs says so once, before it waits.
void TestDoctor::watchSaysOnceWhatMayTakeThePorts()
{
    const NamedProcess modemManager(m_dir->path(), QStringLiteral("ModemManager"));
    QVERIFY2(modemManager.running(), "a process named ModemManager to run");
    const QString profile = m_dir->filePath(QStringLiteral("perfil.json"));
    QFile file(profile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"idle": 15})");
    file.close();

    // The pattern is passed as it stands, since QProcess uses no shell. It points into the
    // temporary directory, where no such file exists, so the watch has nothing to open and keeps
    // waiting.
    QProcess watch;
    watch.start(QStringLiteral(CORVELLA_CLI_BIN),
                {QStringLiteral("watch"), QStringLiteral("--profile"), profile,
                 QStringLiteral("--audit"), m_dir->filePath(QStringLiteral("registro.jsonl")),
                 m_dir->filePath(QStringLiteral("ttyUSB*"))});
    QVERIFY(watch.waitForStarted(10000));
    QString err;
    QDeadlineTimer deadline(kRunLimitMs);
    // The output arrives in pieces, so the phrase is sought in all the text so far. The loop also
    // ends when time runs out or the program stops early; the checks below then fail with what was
    // read.
    while (!err.contains(QStringLiteral("aguardando modems")) && !deadline.hasExpired() &&
           watch.state() == QProcess::Running) {
        watch.waitForReadyRead(100);
        err += QString::fromUtf8(watch.readAllStandardError());
    }
    ::kill(pid_t(watch.processId()), SIGINT);
    QVERIFY2(watch.waitForFinished(kRunLimitMs), "the watch to end after Ctrl+C");
    // Whatever came after the loop is added too, so a note repeated on the way out would be
    // counted.
    err += QString::fromUtf8(watch.readAllStandardError());
    const QString note = QStringLiteral("corvella-cli: aviso: o ModemManager está rodando (PID %1)")
                             .arg(modemManager.pid());
    QCOMPARE(err.count(note), 1);
    // This also proves that the waiting message came: if it were missing, its index would be -1
    // and the comparison would fail.
    QVERIFY2(err.indexOf(note) < err.indexOf(QStringLiteral("aguardando modems")), qPrintable(err));
}

// The guiless main makes a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
