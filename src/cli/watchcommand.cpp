// corvella-cli watch: the provisioning bench, until it is asked to end.

#include "station/audittrail.h"
#include "station/jsonlinesstore.h"
#include "station/watcher.h"
#include "station/forwardposition.h"
#ifdef CORVELLA_STORE
#include "station/forwarder.h"
#endif
#include "cli/storechoice.h"
#include "cli/commandrequest.h"
#include "cli/commands.h"
#include "cli/givensettings.h"
#include "provisioning/exitcodes.h"
#include "cli/interruption.h"
#include "text/modemtext.h"
#include "cli/outputstreams.h"
#include "cli/terminal.h"
#include "link/portgrabbers.h"
#include "corvellaversion.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSysInfo>

#include <memory>

namespace cli
{

namespace
{

// Provisions every modem that appears on ports (names or patterns) with
// given, once per attachment, and appends a line per attachment to the
// audit trail at auditPath, through store (which may forward it to the
// server named server). profileName and profileBytes are what the trail
// says of the profile; station and operatorName what it says of the bench.
int Watch(const QStringList &ports, const GivenSettings &given, const QString &profileName,
          const QByteArray &profileBytes, const QString &auditPath, const QString &station,
          const std::optional<QString> &operatorName, std::unique_ptr<AuditStore> store,
          const QString &server, const ModemOptions &options)
{
    WatchSetup setup;
    setup.version = QStringLiteral(CORVELLA_VERSION);
    setup.station = station;
    setup.operatorName = operatorName;
    setup.patterns = ports;
    setup.given = given;
    setup.profileName = QFileInfo(profileName).fileName();
    setup.profileSha256 = QString::fromLatin1(
        QCryptographicHash::hash(profileBytes, QCryptographicHash::Sha256).toHex());
    setup.auditPath = auditPath;
    setup.timeoutMs = options.timeoutMs;

    Watcher watcher(setup, std::move(store));
    // What the watcher says goes to the operator's terminal; the bell after
    // a verdict tells a technician at the bench to take the modem out.
    const auto out = [](const QString &line) {
        WriteOut(stdout, Encoded(line + QLatin1Char('\n')));
    };
    QObject::connect(&watcher, &Watcher::said, &watcher, out);
    QObject::connect(&watcher, &Watcher::verdictSaid, &watcher, [out](const QString &line) {
        out(line + (IsTerminal(stdout) ? QStringLiteral("\a") : QString()));
    });
    QObject::connect(&watcher, &Watcher::warned, &watcher, &Diagnostic);
    QObject::connect(&watcher, &Watcher::abortedSaid, &watcher, out);
    // While writes go to their end, the operator is told how to stop them.
    QObject::connect(
        &watcher, &Watcher::stopSaid, &watcher, [out](const QString &line, int writesLeft) {
            out(line +
                (writesLeft > 0 ? QStringLiteral(" (Ctrl+C de novo para parar já)") : QString()));
        });
    QObject::connect(&watcher, &Watcher::finished, &watcher, [] { QCoreApplication::exit(0); });
    // Before the first modem: a trail that cannot be written is known now,
    // not after a modem was provisioned with no record of it. Once what the
    // watcher says reaches the terminal, since opening it tells of the
    // attachments an earlier run left unfinished.
    if (const QString error = watcher.openTrail(); !error.isEmpty()) {
        Diagnostic(error);
        return UsageError;
    }

    // The first request ends the shift, the writes under way going to their
    // end; the second stops those before their next command.
    if (options.watch) {
        QObject::connect(options.watch, &InterruptWatch::interrupted, &watcher,
                         [&watcher](int signalNumber) { watcher.stop(signalNumber); });
        QObject::connect(options.watch, &InterruptWatch::hurried, &watcher,
                         [&watcher, &options] { watcher.stopNow(options.watch->signalNumber()); });
    }
    // Said once, before the first modem: what may take the bench's ports.
    for (const RunningProgram &grabber : RunningPortGrabbers())
        Diagnostic(QStringLiteral("aviso: ") + PortGrabberNote(grabber));
    Diagnostic(
        QStringLiteral("aguardando modems em ") + ports.join(QStringLiteral(", ")) +
        QStringLiteral("; registro em ") + TerminalSafe(auditPath) + QStringLiteral(", estação ") +
        TerminalSafe(station) +
        (operatorName ? QStringLiteral(", operador ") + TerminalSafe(*operatorName) : QString()) +
        (server.isEmpty() ? QString() : QStringLiteral(", enviado a ") + TerminalSafe(server)) +
        QStringLiteral(" (Ctrl+C encerra)"));
    // Begun inside the main loop, so that an end asked for at once can end
    // it.
    QMetaObject::invokeMethod(
        &watcher,
        [&watcher, &options] {
            watcher.start();
            // A request that came before the watch was under way.
            if (options.watch && options.watch->signalNumber() != 0)
                watcher.stop(options.watch->signalNumber());
            if (options.watch && options.watch->isHurried())
                watcher.stopNow(options.watch->signalNumber());
        },
        Qt::QueuedConnection);
    QCoreApplication::exec();

    WriteOut(stdout, Encoded(QStringLiteral("total: ") + AuditTotals(watcher.counts()) +
                             QLatin1Char('\n')));
    return watcher.exitCode();
}

// The station's trail, a JSON-lines file on this machine; with a server,
// forwarded to it from there, what the forwarder says of the server going
// to the operator as a diagnostic, once per change, from the main thread.
std::unique_ptr<AuditStore> TrailStore(const QString &auditPath,
                                       const std::optional<StoreAddress> &server)
{
#ifdef CORVELLA_STORE
    if (server) {
        auto forwarded = std::make_unique<ForwardedStore>(auditPath, *server);
        Forwarder *forwarder = forwarded->forwarder();
        QObject::connect(forwarder, &Forwarder::stateSaid, QCoreApplication::instance(),
                         [](const QString &words, bool) { Diagnostic(TerminalSafe(words)); });
        QObject::connect(forwarder, &Forwarder::warned, QCoreApplication::instance(),
                         [](const QString &words) { Diagnostic(TerminalSafe(words)); });
        return forwarded;
    }
#else
    Q_UNUSED(server);
#endif
    return std::make_unique<JsonLinesStore>(auditPath);
}

} // namespace

int RunWatch(const CommandRequest &request)
{
    const GivenValues given = ReadGivenValues(request);
    if (given.exitCode != Success)
        return given.exitCode;
    // Beside the user's other data, so that a bench's trail outlives the
    // folder it was started from.
    const QString auditPath = request.has(Option::Audit) ? request.auditPath : DefaultTrailPath();
    // A record names its bench and who worked at it; an empty name would
    // name neither.
    for (const auto &[option, value] : {std::pair{Option::Station, &request.station},
                                        std::pair{Option::Operator, &request.operatorName}})
        if (request.has(option) && value->trimmed().isEmpty())
            return ReportUsageError(OptionName(option) + QStringLiteral(" precisa de um nome"),
                                    request.modem.json);
    const QString station =
        request.has(Option::Station) ? request.station : QSysInfo::machineHostName();
    const std::optional<QString> operatorName =
        request.has(Option::Operator) ? std::optional<QString>(request.operatorName) : std::nullopt;
    const StoreChoice server = ChosenStore(request, true);
    if (!server.complaint.isEmpty())
        return ReportUsageError(server.complaint, request.modem.json);
    const int code =
        Watch(request.arguments, given.settings, request.profilePath, given.profileBytes, auditPath,
              station, operatorName, TrailStore(auditPath, server.address),
              server.address ? server.address->shown() : QString(), request.modem);
    // Once the forwarder has sent what it could: what still waits for the
    // server, for the next start.
    if (server.address)
        Diagnostic(BacklogWords(BacklogOf(auditPath, ReadForwardPosition(auditPath)),
                                QDateTime::currentDateTime()));
    return code;
}

} // namespace cli
