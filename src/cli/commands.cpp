#include "cli/commands.h"

#include "provisioning/exitcodes.h"
#include "cli/interruption.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "cli/outputstreams.h"
#include "provisioning/portclaims.h"
#include "provisioning/portjob.h"
#include "provisioning/portlisting.h"
#include "cli/progressview.h"
#include "cli/runjobs.h"
#include "text/table.h"
#include "cli/terminal.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <memory>
#include <vector>

namespace cli
{

QString ResultName(int code)
{
    // These names end up in the JSON lines, as "result" and as "cause", so scripts depend on them;
    // the words for people are in ResultText and can change freely.
    switch (code) {
    case Success:
        return QStringLiteral("ok");
    case UsageError:
        return QStringLiteral("usage_error");
    case InvalidValue:
        return QStringLiteral("invalid_value");
    case PortUnavailable:
        return QStringLiteral("port_unavailable");
    case NoAnswer:
        return QStringLiteral("no_answer");
    case Refused:
        return QStringLiteral("refused");
    case Mismatch:
        return QStringLiteral("mismatch");
    case PartialWrite:
        return QStringLiteral("partial_write");
    default:
        // Interruption is recognised by a test, not by one constant, so it cannot be a case label.
        // It has to come before the fallback, which would otherwise call it an error.
        if (IsInterrupted(code))
            return QStringLiteral("interrupted");
        return QStringLiteral("error");
    }
}

// The words of the summary table's result column. PrintSummary adds the number to every code but
// Success, so codes that share the fallback words can still be told apart.
QString ResultText(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("ok");
    case InvalidValue:
        return QStringLiteral("valor inválido");
    case PortUnavailable:
        return QStringLiteral("porta indisponível");
    case NoAnswer:
        return QStringLiteral("sem resposta");
    case Refused:
        return QStringLiteral("comando recusado");
    case Mismatch:
        return QStringLiteral("divergência");
    case PartialWrite:
        return QStringLiteral("gravado em parte");
    default:
        if (IsInterrupted(code))
            return QStringLiteral("interrompido");
        return QStringLiteral("erro inesperado");
    }
}

// Used for members where empty text means there is nothing to tell, so that a reader of the JSON
// tests for null instead of for "".
QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

namespace
{

// What became of a setting's command: its name in a JSON line, and its
// words in the table, in the order of SettingReport::Sent.
struct SentWords {
    QLatin1String name;
    const char16_t *text;
};

const SentWords &WordsFor(SettingReport::Sent sent)
{
    // The enumerator's number is the index, so the rows must follow the order of
    // SettingReport::Sent, and a new enumerator needs its row here or the lookup runs past the
    // end. The array is static because the function returns a reference into it.
    static const SentWords words[] = {
        {QLatin1String("not_sent"), u"não enviado"},
        {QLatin1String("acknowledged"), u"confirmado"},
        {QLatin1String("refused"), u"recusado"},
        {QLatin1String("no_answer"), u"sem resposta"},
    };
    return words[int(sent)];
}

} // namespace

// A value in the form a profile gives it (false, 8080), not the modem's
// (0, 08080).
QString ProfileForm(Setting setting, const QString &wire)
{
    // A string value is used directly, since its JSON text would carry quotes; a boolean or a
    // number is shown by its JSON text.
    const QJsonValue value = WireToJson(setting, wire);
    return ShownValue(value.isString() ? value.toString() : QString::fromUtf8(JsonText(value)));
}

// What the modem holds of the profile, one line per setting.
QString ReportTable(const QList<SettingReport> &report)
{
    QList<QStringList> rows;
    for (const SettingReport &line : report) {
        // The unread case is tested first, so a value that could not be read shows as "?" and not
        // as one that differs from the profile.
        const QString held = !line.modem           ? QStringLiteral("?")
                             : line.holdsProfile() ? QStringLiteral("perfil")
                                                   : QStringLiteral("outro");
        rows << QStringList{SettingKey(line.setting), ProfileForm(line.setting, line.profile),
                            line.modem ? ProfileForm(line.setting, *line.modem)
                                       : QStringLiteral("?"),
                            held, QString::fromUtf16(WordsFor(line.sent).text)};
    }
    QString table = FormatTable({QStringLiteral("CONFIGURAÇÃO"), QStringLiteral("PERFIL"),
                                 QStringLiteral("NO MODEM"), QStringLiteral("FICOU COM"),
                                 QStringLiteral("ENVIO")},
                                rows);
    // The indentation sets the table under its port's line in ReportFailure. Skipping empty parts
    // drops the piece after the last new line, which would become a line of two spaces.
    QString indented;
    for (const QString &row : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        indented += QStringLiteral("  ") + row + QLatin1Char('\n');
    return indented;
}

// One object per setting, its members in the documented order; what the
// modem holds is always its text, as it came, or null. A modem that floods
// its reply cannot make the line huge: its text is cut after
// kShownValueLimit characters, and modem_length gives the whole length
// (no value of a profile is that long, so such a setting never holds it).
QByteArray ReportJson(const QList<SettingReport> &report)
{
    QByteArray lines = "[";
    for (const SettingReport &line : report) {
        // The opening bracket is already there, so a size above 1 means an object came before and
        // a comma is due. An empty report gives "[]".
        if (lines.size() > 1)
            lines += ',';
        // An unread value gives null for both "modem" and "modem_length", while an empty answer
        // gives "" and 0, so the two stay distinct. The length is that of the uncut text; a reader
        // can compare it with "modem" to see whether the value was cut.
        lines += OrderedJsonObject(
            {{QStringLiteral("key"), SettingKey(line.setting)},
             {QStringLiteral("profile"), WireToJson(line.setting, line.profile)},
             {QStringLiteral("modem"),
              line.modem ? QJsonValue(line.modem->left(kShownValueLimit)) : QJsonValue()},
             {QStringLiteral("modem_length"),
              line.modem ? QJsonValue(int(line.modem->size())) : QJsonValue()},
             {QStringLiteral("holds"), !line.modem           ? QStringLiteral("unknown")
                                       : line.holdsProfile() ? QStringLiteral("profile")
                                                             : QStringLiteral("other")},
             {QStringLiteral("sent"), QString(WordsFor(line.sent).name)}},
            false);
    }
    return lines + ']';
}

} // namespace cli
