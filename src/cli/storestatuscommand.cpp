// corvella-cli store-status [FILE] [--store ADDRESS] [--store-driver psql|odbc]:
// how many of the bench's records wait in its trail to be sent to the
// server, since when, and the server's state in words.

#include "station/forwardposition.h"
#include "station/jsonlinesstore.h"
#ifdef CORVELLA_STORE
#include "station/storeserver.h"
#endif
#include "cli/commandrequest.h"
#include "cli/diagnostics.h"
#include "cli/outputstreams.h"
#include "cli/storechoice.h"
#include "cli/terminal.h"
#include "provisioning/exitcodes.h"
#include "text/modemtext.h"

#include <QDateTime>
#include <QFileInfo>

namespace cli
{

// Reports on the local trail first and on the server after it, so the backlog is shown even when
// the server cannot be reached. An unreadable trail ends the command with UsageError before the
// server is tried, and an unreachable server gives Unexpected. A missing trail or no server at all
// still counts as Success.
int RunStoreStatus(const CommandRequest &request)
{
    // The settings file may name the server here. A complaint about the choice ends the command
    // before anything is said of the trail.
    const StoreChoice server = ChosenStore(request, true);
    if (!server.complaint.isEmpty())
        return ReportUsageError(server.complaint, request.modem.json);
    const QString path =
        request.arguments.isEmpty() ? DefaultTrailPath() : request.arguments.first();
    const auto out = [](const QString &line) {
        WriteOut(stdout, Encoded(line + QLatin1Char('\n')));
    };
    const QString shownPath = TerminalSafe(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo::exists(path)) {
        // An empty backlog stands for the missing file, so the wording comes from the same
        // function as for a trail that exists.
        out(QStringLiteral("registro ") + shownPath + QStringLiteral(": ainda não existe; ") +
            BacklogWords({}, QDateTime::currentDateTime()));
    } else {
        const Backlog backlog = BacklogOf(path, ReadForwardPosition(path));
        if (!backlog.error.isEmpty()) {
            Diagnostic(QStringLiteral("não foi possível ler o registro ") + shownPath +
                       QStringLiteral(": ") + backlog.error);
            return UsageError;
        }
        // The note on sending everything again is added only if records are waiting; with none
        // there is nothing to send again.
        out(QStringLiteral("registro ") + shownPath + QStringLiteral(": ") +
            BacklogWords(backlog, QDateTime::currentDateTime()) +
            (backlog.rewritten && backlog.records > 0
                 ? QStringLiteral(" (o registro mudou desde o último envio: vai todo de novo)")
                 : QString()));
    }
    // A build without CORVELLA_STORE gets no further than this: ChosenStore turns any address into
    // a complaint there, which has already returned above. That is why the server part below can
    // be compiled out.
    if (!server.address) {
        out(QStringLiteral("nenhum servidor: dê --store ENDEREÇO, ou store= em ") +
            TerminalSafe(StoreSettingsPath()));
        return Success;
    }
#ifdef CORVELLA_STORE
    StoreServer store(*server.address);
    const StoreServer::Reached reached = store.reach(false);
    if (reached.state == StoreServer::State::Unreachable) {
        out(TerminalSafe(reached.words));
        return Unexpected;
    }
    // In these two states the server's words are the whole answer, and the records it holds are
    // not asked for. The server did answer, so the result is Success.
    if (reached.state == StoreServer::State::Newer || reached.schema == 0) {
        out(TerminalSafe(reached.words));
        return Success;
    }
    const StoreServer::Held held = store.held();
    // A negative count of records leaves the second half of the line out. Each noun follows its
    // own number: 1 and 2 give "1 registro de 2 estações".
    out(QStringLiteral("servidor ") + TerminalSafe(server.address->shown()) +
        QStringLiteral(": alcançado, tabelas na versão %1").arg(reached.schema) +
        (held.records >= 0
             ? QStringLiteral("; %1 %2 de %3 %4")
                   .arg(held.records)
                   .arg(held.records == 1 ? QStringLiteral("registro")
                                          : QStringLiteral("registros"))
                   .arg(held.stations)
                   .arg(held.stations == 1 ? QStringLiteral("estação") : QStringLiteral("estações"))
             : QString()));
#endif
    return Success;
}

} // namespace cli
