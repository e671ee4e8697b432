#include "cli/givensettings.h"

#include "cli/diagnostics.h"
#include "provisioning/exitcodes.h"

namespace cli
{

namespace
{

// A profile refuses a key given twice; so does the command line, where
// the later one would silently win. Returns the usage error of a malformed
// assignment, or empty.
QString TakeAssignments(const QStringList &assignments, GivenSettings &given, QStringList &errors)
{
    QList<Setting> assigned;
    for (const QString &assignment : assignments) {
        const std::optional<Setting> named =
            SettingForKey(assignment.section(QLatin1Char('='), 0, 0).trimmed());
        if (named && assignment.contains(QLatin1Char('=')) && assigned.contains(*named)) {
            errors << QStringLiteral("a configuração ") + SettingKey(*named) +
                          QStringLiteral(" aparece mais de uma vez em --set");
            continue;
        }
        if (named)
            assigned.append(*named);
        switch (TakeAssignment(assignment, given)) {
        case Assignment::Taken:
            break;
        case Assignment::Malformed:
            return QStringLiteral("--set espera NOME=VALOR: ") + assignment;
        case Assignment::UnknownName:
            errors << QStringLiteral("configuração desconhecida em --set ") + assignment +
                          QStringLiteral(" (os nomes são: ") + KeyList() + QStringLiteral(")");
            break;
        }
    }
    return {};
}

} // namespace

GivenValues ReadGivenValues(const CommandRequest &request)
{
    GivenValues values;
    QStringList errors;
    const bool profiled = request.has(Option::Profile);
    if (profiled) {
        const ProfileFile file = ReadProfileFile(request.profilePath);
        if (!file.error.isEmpty()) {
            values.exitCode = ReportUsageError(file.error, request.modem.json);
            return values;
        }
        values.profileBytes = file.bytes;
        const ProfileParse parse = ParseProfile(file.bytes, request.profilePath);
        values.settings = parse.values;
        errors = parse.errors;
    }
    if (const QString malformed = TakeAssignments(request.assignments, values.settings, errors);
        !malformed.isEmpty()) {
        values.exitCode = ReportUsageError(malformed, request.modem.json);
        return values;
    }
    // A profile with no setting would only write the modem's own values back
    // and report success.
    if (values.settings.isEmpty() && errors.isEmpty())
        errors << (profiled ? QStringLiteral("o perfil ") + request.profilePath
                            : QStringLiteral("o perfil")) +
                      QStringLiteral(" não tem nenhuma configuração; dê ao menos uma (as chaves "
                                     "são: ") +
                      KeyList() + QStringLiteral(")");
    // Every problem at once, so that one run shows all there is to fix.
    errors << CheckSettings(values.settings).errors;
    if (!errors.isEmpty())
        values.exitCode = RefuseValues(errors, request.modem.json);
    return values;
}

int RefuseValues(const QStringList &errors, bool json)
{
    for (const QString &error : errors)
        Diagnostic(error);
    Diagnostic(QStringLiteral("nada foi enviado"));
    if (json)
        PrintJsonError(InvalidValue, errors.first(), errors);
    return InvalidValue;
}

} // namespace cli
