#pragma once

// Running a program as a user the system refuses what an ordinary user is
// refused: root may open anything, so a test run as root runs the program
// as "nobody", outside every group.

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace unprivileged
{

// True when programs started with ChildSetup() run without root's rights:
// the tests run as another user already, or as root with a "nobody" to
// become.
inline bool Available()
{
    return ::geteuid() != 0 || ::getpwnam("nobody") != nullptr;
}

// For QProcess::setChildProcessModifier: as root, the child becomes
// "nobody" with no supplementary groups; otherwise it stays as it is.
inline std::function<void()> ChildSetup()
{
    if (::geteuid() != 0)
        return {};
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        return {};
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    return [uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    };
}

// Lets the unprivileged user into a folder made for the test (a temporary
// folder is its owner's alone) and write there.
inline bool OpenToOthers(const QString &folder)
{
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// The program to start for the unprivileged user: the build tree may lie
// where that user cannot go (a clone under root's own 0700 home), so as root
// a copy of the program is put into the given folder, made for the test and
// open to others (see OpenToOthers). The programs link the project's own
// code statically, so the copy runs from anywhere. Empty when the copy
// cannot be made.
inline QString ReachableProgram(const QString &program, const QString &folder)
{
    if (::geteuid() != 0)
        return program;
    const QString copy = folder + QStringLiteral("/") + QFileInfo(program).fileName();
    QFile::remove(copy);
    if (!QFile::copy(program, copy) ||
        !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther))
        return QString();
    return copy;
}

} // namespace unprivileged
