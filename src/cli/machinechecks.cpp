/*
 * Inspects the computer for what can stop a serial port from being opened or the window from being
 * shown, and turns each result into a Finding with Portuguese text and, where there is one, a
 * remedy. On Unix, CheckMachine runs independent checks in a fixed order and joins their findings
 * into one list; they share no mutable state and read the account database, device nodes,
 * processes, lock files and environment. The group check and the port check use the same
 * membership helpers, so both give the same advice about joining a group. On other systems only a
 * short list of ports and a word on permissions is produced.
 */
#include "cli/machinechecks.h"

#include "provisioning/portlisting.h"
#include "provisioning/portlock.h"
#include "link/portgrabbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cli
{

namespace
{

Finding Ok(const QString &check, const QString &text)
{
    return Finding{check, Finding::Status::Ok, text, {}};
}

// Marked maybe_unused because the branch of CheckMachine for systems other than Unix builds only
// Ok and Note findings, and would otherwise draw a warning for an unused function.
[[maybe_unused]] Finding Problem(const QString &check, const QString &text, const QStringList &fix)
{
    return Finding{check, Finding::Status::Problem, text, fix};
}

// For facts that are neither good nor bad by themselves; the fix may be left out.
Finding Note(const QString &check, const QString &text, const QStringList &fix = {})
{
    return Finding{check, Finding::Status::Note, text, fix};
}

#ifdef Q_OS_UNIX

// Second step after usermod: that command changes the system's group database, not the groups a
// running session already holds.
const QString kLogInAgain = QStringLiteral("depois saia da sessão e entre de novo");

// Serial devices belong to this group on Debian and its kin.
const char kSerialGroup[] = "dialout";

// Takes the effective user, the same identity that CheckPort's access test uses. An account
// without an entry, as can happen in a container, is shown by its number.
QString UserName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
}

// A group id without a name is shown as its number, so the port's description can still be built.
QString GroupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

QString OwnerName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// This process holds the group: the session was begun with it.
bool InSession(gid_t gid)
{
    // The effective group is compared first because getgroups need not include it in its list.
    if (::getegid() == gid)
        return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}

// The group's list in the system's files names the user (it may have been
// added since the session began).
bool ListedIn(const group &entry, const QString &user)
{
    // A user's primary group is recorded in the passwd entry and is often absent from gr_mem, so
    // the member list alone would miss it.
    const passwd *self = ::getpwuid(::geteuid());
    if (self && self->pw_gid == entry.gr_gid)
        return true;
    for (char **member = entry.gr_mem; member && *member; ++member)
        if (QString::fromLocal8Bit(*member) == user)
            return true;
    return false;
}

// What the user does to be let into group: join it, or begin a new session.
QStringList JoinGroup(const group &entry, const QString &user)
{
    // The caller's entry points to storage the library reuses for group lookups. This function and
    // ListedIn look up only users, so the entry stays valid throughout.
    const QString name = QString::fromLocal8Bit(entry.gr_name);
    // Already listed means usermod would add nothing: what lacks the group is the session, so a
    // new login or newgrp is enough.
    if (ListedIn(entry, user))
        return {QStringLiteral("saia da sessão e entre de novo (ou, só neste terminal: newgrp ") +
                name + QStringLiteral(")")};
    // The -a matters: with -G alone, usermod would replace the user's other supplementary groups
    // instead of adding this one.
    return {QStringLiteral("sudo usermod -aG ") + name + QLatin1Char(' ') + user, kLogInAgain};
}

// Goes from what works now to what is missing: root, then a group this process holds, then a group
// granted on file only, then no membership. The session is asked before the files because the
// process's own groups decide whether an open succeeds.
Finding CheckGroup()
{
    const QString user = UserName();
    if (::geteuid() == 0)
        return Ok(QStringLiteral("group"), QStringLiteral("o usuário root abre qualquer porta"));
    const group *entry = ::getgrnam(kSerialGroup);
    // Not a problem in itself: a system may give its ports to another group, and CheckPort judges
    // each device by its actual owner and mode.
    if (!entry)
        return Note(QStringLiteral("group"),
                    QStringLiteral("não há grupo dialout neste sistema; as permissões das portas "
                                   "vêm abaixo"));
    if (InSession(entry->gr_gid))
        return Ok(QStringLiteral("group"),
                  QStringLiteral("o usuário ") + user + QStringLiteral(" está no grupo dialout"));
    if (ListedIn(*entry, user))
        return Problem(QStringLiteral("group"),
                       QStringLiteral("o usuário ") + user +
                           QStringLiteral(" entrou no grupo dialout depois que esta sessão "
                                          "começou, e ela ainda não tem o grupo"),
                       JoinGroup(*entry, user));
    return Problem(QStringLiteral("group"),
                   QStringLiteral("o usuário ") + user +
                       QStringLiteral(" não está no grupo dialout, dono das portas seriais"),
                   JoinGroup(*entry, user));
}

// "crw-rw----", as ls shows it.
QString ModeText(mode_t mode)
{
    // Only character devices and folders get their own letter; any other type is shown as a plain
    // file.
    QString text = S_ISCHR(mode)   ? QStringLiteral("c")
                   : S_ISDIR(mode) ? QStringLiteral("d")
                                   : QStringLiteral("-");
    const char letters[] = "rwxrwxrwx";
    // The mask starts at the owner's read bit and moves right once per letter: 0400, 0200, 0100,
    // 0040 and so on down to 0001. For 0660 the bits at positions 0, 1, 3 and 4 are set, which
    // gives "rw-rw----".
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return text;
}

// Tests existence, then type, then access, so that each message names the first thing that fails.
// The port is examined without being opened.
Finding CheckPort(const QString &port)
{
    const QByteArray path = QFile::encodeName(port);
    struct stat node = {};
    // stat follows symbolic links, so a link to a serial device is judged by the device's type,
    // owner and mode, while the messages keep the name that was given.
    if (::stat(path.constData(), &node) != 0)
        return Problem(QStringLiteral("port"),
                       QStringLiteral("a porta ") + port + QStringLiteral(" não existe"),
                       {QStringLiteral("corvella-cli ports")});
    if (!S_ISCHR(node.st_mode))
        return Problem(QStringLiteral("port"),
                       port + QStringLiteral(" não é um dispositivo serial"),
                       {QStringLiteral("corvella-cli ports")});
    // Built before the group lookup below, because GroupName makes a lookup of its own that may
    // overwrite the library's shared entry.
    const QString shown = port + QStringLiteral(" (") + ModeText(node.st_mode) + QLatin1Char(' ') +
                          OwnerName(node.st_uid) + QLatin1Char(':') + GroupName(node.st_gid) +
                          QLatin1Char(')');
    // As the open will be judged: with this process's own rights.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return Ok(QStringLiteral("port"),
                  QStringLiteral("a porta ") + shown + QStringLiteral(" pode ser aberta"));
    const QString user = UserName();
    const group *entry = ::getgrgid(node.st_gid);
    // Joining the group is advised only if it would help: the group has a name, is not root's, has
    // both read and write, and is not held yet. Mode 0660 passes, since 0660 & 060 is 060; 0620
    // leaves 020 and goes on to the advice about permissions.
    if (entry && node.st_gid != 0 && (node.st_mode & 060) == 060 && !InSession(node.st_gid))
        return Problem(QStringLiteral("port"),
                       QStringLiteral("a porta ") + shown + QStringLiteral(" é do grupo ") +
                           QString::fromLocal8Bit(entry->gr_name) +
                           QStringLiteral(", e o usuário ") + user +
                           QStringLiteral(" não pode abri-la"),
                       JoinGroup(*entry, user));
    // Reached when group membership is not the remedy, so the advice changes the device node
    // itself. That lasts only as long as the node, which is made anew when the adapter is plugged
    // in again.
    return Problem(QStringLiteral("port"),
                   QStringLiteral("a porta ") + shown +
                       QStringLiteral(" tem permissões incomuns, e o usuário ") + user +
                       QStringLiteral(" não pode abri-la"),
                   {QStringLiteral("sudo chgrp dialout ") + port +
                        QStringLiteral(" && sudo chmod 660 ") + port,
                    QStringLiteral("vale até o adaptador ser ligado de novo; se volta sempre "
                                   "assim, veja as regras do udev em /etc/udev/rules.d")});
}

QList<Finding> CheckPorts(const QStringList &given)
{
    QList<Finding> findings;
    QSet<QString> seen;
    QStringList ports;
    // Given ports go before listed ones, so when both name the same device the finding shows the
    // name the user typed.
    for (const QString &port : given)
        ports << port;
    for (const ListedPort &listed : ListPorts())
        ports << listed.device;
    for (const QString &port : ports) {
        // Resolves links so that one device is checked once: a link under /dev/serial/by-id and
        // the /dev/ttyUSB0 it points to share an identity. A path that does not exist resolves to
        // an empty string; its own text then serves, and CheckPort still reports it.
        const QString canonical = QFileInfo(port).canonicalFilePath();
        const QString identity = canonical.isEmpty() ? port : canonical;
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        findings << CheckPort(port);
    }
    // Happens only when no port was given and the system lists none, since the first port of any
    // list always adds a finding.
    if (findings.isEmpty())
        findings << Note(QStringLiteral("port"),
                         QStringLiteral("nenhuma porta serial ligada agora; ligue o adaptador e "
                                        "rode de novo, ou dê a porta: corvella-cli doctor "
                                        "/dev/ttyUSB0"));
    return findings;
}

Finding CheckModemManager()
{
    const QList<RunningProgram> running = RunningPrograms({QStringLiteral("ModemManager")});
    if (running.isEmpty())
        return Ok(QStringLiteral("modemmanager"),
                  QStringLiteral("o ModemManager não está rodando"));
    // One finding is enough however many processes match: the first is named, and the remedy is
    // the same.
    return Problem(
        QStringLiteral("modemmanager"), PortGrabberNote(running.first()),
        {QStringLiteral("sudo systemctl disable --now ModemManager"),
         QStringLiteral("ou, para que ele deixe só os adaptadores da bancada: a regra do "
                        "udev em /usr/share/doc/corvella/udev/")});
}

// Looks in fixed folders instead of PATH, which for an ordinary user may leave out the sbin ones.
bool Installed(const QString &program)
{
    for (const char *folder : {"/usr/bin", "/usr/sbin", "/bin", "/sbin"})
        if (QFileInfo(QLatin1String(folder) + QLatin1Char('/') + program).isExecutable())
            return true;
    return false;
}

Finding CheckBrltty()
{
    const QList<RunningProgram> running = RunningPrograms({QStringLiteral("brltty")});
    const QStringList remove{QStringLiteral("sudo apt-get remove brltty"),
                             QStringLiteral("(se ninguém usa um terminal braille neste "
                                            "computador), e ligue o adaptador de novo")};
    // A running process comes first because its note can name it. Unlike ModemManager, brltty is a
    // problem even when only installed, since it can start when an adapter is plugged in.
    if (!running.isEmpty())
        return Problem(QStringLiteral("brltty"), PortGrabberNote(running.first()), remove);
    if (Installed(QStringLiteral("brltty")))
        return Problem(QStringLiteral("brltty"),
                       QStringLiteral("o brltty está instalado: ele toma adaptadores USB CH340 e "
                                      "CP210x logo que são ligados"),
                       remove);
    return Ok(QStringLiteral("brltty"), QStringLiteral("o brltty não está instalado"));
}

QList<Finding> CheckLocks()
{
    QList<Finding> findings;
    for (const LockFile &lock : LockFiles()) {
        if (lock.alive) {
            // A live holder is a note without a fix: its lock is doing its job and must not be
            // removed. The holder's lock field stays empty because the path is appended here.
            findings << Note(QStringLiteral("lock"),
                             QStringLiteral("trava de ") +
                                 HolderName(PortHolder{lock.pid, lock.program, QString()}) +
                                 QStringLiteral(", em uso: ") + lock.path);
            continue;
        }
        // The folder is shared, its files each their owner's to remove.
        struct stat file = {};
        // Chooses between rm and sudo rm. If stat fails, ownership is unknown and the command
        // falls back to sudo; root never needs it.
        const bool own = ::stat(QFile::encodeName(lock.path).constData(), &file) == 0 &&
                         (file.st_uid == ::geteuid() || ::geteuid() == 0);
        // A pid of zero or less means the lock names no process that could be shown.
        const QString owner = lock.pid > 0
                                  ? QStringLiteral(" (do processo ") + QString::number(lock.pid) +
                                        QStringLiteral(", que já terminou)")
                                  : QStringLiteral(" (sem processo)");
        findings << Problem(
            QStringLiteral("lock"), QStringLiteral("arquivo de trava velho ") + lock.path + owner,
            {(own ? QStringLiteral("rm ") : QStringLiteral("sudo rm ")) + lock.path});
    }
    // The all-clear is given only when there are no locks at all; a lock in use already has its
    // note.
    if (findings.isEmpty())
        findings << Ok(QStringLiteral("lock"), QStringLiteral("nenhum arquivo de trava velho"));
    return findings;
}

// The X display's number in DISPLAY (":0", ":1.0", "unix:0"), or -1 for a
// display on another machine or a form not known.
int LocalDisplayNumber(const QString &display)
{
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    const QString host = display.left(colon);
    if (!host.isEmpty() && host != u"unix")
        return -1;
    bool number = false;
    // Drops the screen number after the dot: ":1.0" gives "1.0", then "1", then 1. An empty or
    // non-numeric part fails the conversion and yields -1, as a host such as "localhost:10.0" does
    // above.
    const int n = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0).toInt(&number);
    return number ? n : -1;
}

// Tries Wayland first and falls through to X11 if its socket is missing, so a stale
// WAYLAND_DISPLAY is no problem while X11 works.
Finding CheckDisplay()
{
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    if (!wayland.isEmpty()) {
        // A relative name is resolved against the runtime folder: "wayland-0" with
        // XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/wayland-0. An absolute path is used
        // as it is.
        const QString socket =
            QDir::isAbsolutePath(wayland)
                ? wayland
                : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + wayland;
        if (QFileInfo::exists(socket))
            return Ok(QStringLiteral("display"),
                      QStringLiteral("a janela abre na tela Wayland ") + wayland);
    }
    if (!x11.isEmpty()) {
        const int number = LocalDisplayNumber(x11);
        // A display reached over the network has no socket here to look for, so it is accepted and
        // the text says it was not checked.
        if (number < 0)
            return Ok(QStringLiteral("display"),
                      QStringLiteral("a janela abre na tela X11 ") + x11 +
                          QStringLiteral(" (de outro computador; não conferida)"));
        // A local X server listens on a socket named by its number, so display 0 is looked for at
        // /tmp/.X11-unix/X0.
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return Ok(QStringLiteral("display"),
                      QStringLiteral("a janela abre na tela X11 ") + x11);
        return Problem(QStringLiteral("display"),
                       QStringLiteral("DISPLAY=") + x11 +
                           QStringLiteral(", mas não há tela X11 com esse número: a janela "
                                          "(corvella) não abre"),
                       {QStringLiteral("abra a janela de dentro da sessão gráfica, ou numa tela "
                                       "virtual: xvfb-run corvella")});
    }
    // Reached only with DISPLAY empty, as each X11 case above returns; the missing Wayland socket
    // is then the whole cause.
    if (!wayland.isEmpty())
        return Problem(QStringLiteral("display"),
                       QStringLiteral("WAYLAND_DISPLAY=") + wayland +
                           QStringLiteral(", mas essa tela não existe: a janela (corvella) não "
                                          "abre"),
                       {QStringLiteral("abra a janela de dentro da sessão gráfica")});
    // A note and not a problem, because the command line works without a display.
    return Note(QStringLiteral("display"),
                QStringLiteral("sem tela gráfica (DISPLAY e WAYLAND_DISPLAY vazias): aqui só a "
                               "linha de comando; a janela (corvella) precisa de uma sessão "
                               "gráfica, ou de ssh -X"));
}

#endif

} // namespace

QList<Finding> CheckMachine(const QStringList &ports)
{
#ifdef Q_OS_UNIX
    QList<Finding> findings{CheckGroup()};
    // CheckPorts and CheckLocks return lists, which are appended whole; the other checks give one
    // finding each.
    findings << CheckPorts(ports);
    findings << CheckModemManager() << CheckBrltty();
    findings << CheckLocks();
    findings << CheckDisplay();
    return findings;
#else
    QList<Finding> findings;
    for (const ListedPort &listed : ListPorts())
        findings << Ok(QStringLiteral("port"), QStringLiteral("a porta ") + listed.device +
                                                   QStringLiteral(" está na lista do sistema"));
    // A given port is not tested here, so it gets a note that points to the command which opens
    // it.
    for (const QString &port : ports)
        findings << Note(QStringLiteral("port"),
                         QStringLiteral("a porta ") + port +
                             QStringLiteral(" é conferida ao ser aberta: corvella-cli read ") +
                             port);
    findings << Ok(QStringLiteral("group"),
                   QStringLiteral("no Windows as portas seriais não pedem grupo nem permissão"));
    return findings;
#endif
}

} // namespace cli
