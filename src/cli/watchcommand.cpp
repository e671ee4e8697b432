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
#include "cli/slotview.h"
#include "cli/terminal.h"
#include "cli/typedlines.h"
#include "link/portgrabbers.h"
#include "corvellaversion.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>

#include <memory>

namespace cli
{

namespace
{

// Provisions every modem that appears on ports (names or patterns) with
// given, once per attachment, and appends a line per attachment to the
// audit trail at auditPath, through store (which may forward it to the
// server named server). profileName and profileBytes are what the trail
// says of the profile; station and operatorName what it says of the bench;
// newShift begins a new shift before the first modem. The lines on standard
// input are the units' labels; with requireLabel an attachment without one
// fails.
int Watch(const QStringList &ports, const GivenSettings &given, const QString &profileName,
          const QByteArray &profileBytes, const QString &auditPath, const QString &station,
          const std::optional<QString> &operatorName, bool newShift, bool requireLabel,
          std::unique_ptr<AuditStore> store, const QString &server, const ModemOptions &options)
{
    WatchSetup setup;
    setup.requireLabel = requireLabel;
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
    // Each slot's state on standard error, below the lines that stay.
    SlotView slotView(stderr);
    QObject::connect(&watcher, &Watcher::slotChanged, &watcher,
                     [&slotView](const SlotState &state) { slotView.update(state); });
    QTimer clock;
    clock.setInterval(1000);
    QObject::connect(&clock, &QTimer::timeout, &watcher, [&slotView] { slotView.tick(); });
    clock.start();
    // What the watcher says goes to the operator's terminal; the bell after
    // a verdict tells a technician at the bench to take the modem out.
    const auto out = [&slotView](const QString &line) {
        slotView.above([&line] { WriteOut(stdout, Encoded(line + QLatin1Char('\n'))); });
    };
    QObject::connect(&watcher, &Watcher::said, &watcher, out);
    QObject::connect(&watcher, &Watcher::verdictSaid, &watcher, [out](const QString &line) {
        out(line + (IsTerminal(stdout) ? QStringLiteral("\a") : QString()));
    });
    QObject::connect(&watcher, &Watcher::warned, &watcher, [&slotView](const QString &text) {
        slotView.above([&text] { Diagnostic(text); });
    });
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
    if (newShift) {
        if (const QString error = watcher.newShift(); !error.isEmpty()) {
            Diagnostic(QStringLiteral("o turno novo não pôde ser gravado no registro ") +
                       TerminalSafe(auditPath) + QStringLiteral(": ") + error);
            return UsageError;
        }
    }

    // Each line typed or scanned while the bench runs is a unit's label, or
    // a correction.
    TypedLines typed;
    QObject::connect(&typed, &TypedLines::line, &watcher, &Watcher::giveLabel);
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
        (requireLabel ? QStringLiteral(", etiqueta obrigatória") : QString()) +
        (server.isEmpty() ? QString() : QStringLiteral(", enviado a ") + TerminalSafe(server)) +
        QStringLiteral(" (Ctrl+C encerra)"));
    // Where the shift stands, once, before the first modem.
    out(QStringLiteral("turno: ") + OutcomeCountsText(watcher.shiftCounts()));
    // Begun inside the main loop, so that an end asked for at once can end
    // it.
    QMetaObject::invokeMethod(
        &watcher,
        [&watcher, &typed, &options] {
            watcher.start();
            typed.start();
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
              station, operatorName, request.has(Option::NewShift),
              request.has(Option::RequireLabel), TrailStore(auditPath, server.address),
              server.address ? server.address->shown() : QString(), request.modem);
    // Once the forwarder has sent what it could: what still waits for the
    // server, for the next start.
    if (server.address)
        Diagnostic(BacklogWords(BacklogOf(auditPath, ReadForwardPosition(auditPath)),
                                QDateTime::currentDateTime()));
    return code;
}

} // namespace cli
