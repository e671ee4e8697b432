#pragma once

// A locale made for a test in a folder of its own, so that a test in the
// technician's language or in Latin-1 does not depend on which locales the
// machine happens to have generated. It needs localedef and the locale
// sources (Debian's locales package, which scripts/install-deps.sh brings).
// A program run with LOCPATH set to the folder and LC_ALL set to the name
// runs in it.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

struct TestLocale {
    QString folder; // for LOCPATH
    QString name;   // for LC_ALL
    // Why it could not be made; empty once made.
    QString failure;

    // Makes the locale of the given source and character map under folder,
    // as "source.charmap" (pt_BR.UTF-8, pt_BR.ISO-8859-1).
    static TestLocale Make(const QString &folder, const QString &source, const QString &charmap)
    {
        TestLocale locale{folder, source + QLatin1Char('.') + charmap, QString()};
        const QString target = folder + QLatin1Char('/') + locale.name;
        QDir().mkpath(folder);
        QProcess localedef;
        localedef.setProcessChannelMode(QProcess::MergedChannels);
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                         charmap, target});
        const bool finished = localedef.waitForFinished(60000);
        // Exit 1 is a locale made despite warnings, 4 none made. localedef
        // makes the folder even when it finds no sources, so the locale is
        // there only once its character table is.
        if (!finished || localedef.exitStatus() != QProcess::NormalExit ||
            localedef.exitCode() > 1 || !QFileInfo::exists(target + QStringLiteral("/LC_CTYPE")))
            locale.failure =
                QStringLiteral("localedef could not make %1 (are the locale sources of "
                               "the locales package installed?): %2")
                    .arg(locale.name, QString::fromLocal8Bit(localedef.readAll()));
        return locale;
    }

    // The environment of a program run in this locale.
    QProcessEnvironment
    environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const
    {
        env.insert(QStringLiteral("LOCPATH"), folder);
        env.insert(QStringLiteral("LC_ALL"), name);
        env.remove(QStringLiteral("LANGUAGE"));
        return env;
    }
};
