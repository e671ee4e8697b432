#include "provisioning/settingreport.h"

#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "text/table.h"

#include <QStringList>

namespace cli
{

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
    static const SentWords words[] = {
        {QLatin1String("not_sent"), u"não enviado"},
        {QLatin1String("acknowledged"), u"confirmado"},
        {QLatin1String("refused"), u"recusado"},
        {QLatin1String("no_answer"), u"sem resposta"},
        {QLatin1String("already_held"), u"já tinha"},
    };
    static_assert(sizeof(words) / sizeof(words[0]) == int(SettingReport::Sent::AlreadyHeld) + 1,
                  "one entry for each way a setting's command went");
    return words[int(sent)];
}

} // namespace

QString ProfileForm(Setting setting, const QString &wire)
{
    const QJsonValue value = WireToJson(setting, wire);
    return ShownValue(value.isString() ? value.toString() : QString::fromUtf8(JsonText(value)));
}

QString ReportTable(const QList<SettingReport> &report)
{
    QList<QStringList> rows;
    for (const SettingReport &line : report) {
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
    QString indented;
    for (const QString &row : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        indented += QStringLiteral("  ") + row + QLatin1Char('\n');
    return indented;
}

// A modem that floods its reply cannot make the line huge: its text is cut
// after kShownValueLimit characters, and modem_length gives the whole
// length (no value of a profile is that long, so such a setting never holds
// it).
OrderedJson ReportJson(const QList<SettingReport> &report)
{
    QList<OrderedJson> lines;
    lines.reserve(report.size());
    for (const SettingReport &line : report)
        lines.append(OrderedJson::object(
            {{QStringLiteral("key"), SettingKey(line.setting)},
             {QStringLiteral("profile"), WireToJson(line.setting, line.profile)},
             {QStringLiteral("modem"),
              line.modem ? QJsonValue(line.modem->left(kShownValueLimit)) : QJsonValue()},
             {QStringLiteral("modem_length"),
              line.modem ? QJsonValue(int(line.modem->size())) : QJsonValue()},
             {QStringLiteral("holds"), !line.modem           ? QStringLiteral("unknown")
                                       : line.holdsProfile() ? QStringLiteral("profile")
                                                             : QStringLiteral("other")},
             {QStringLiteral("sent"), QString(WordsFor(line.sent).name)}}));
    return OrderedJson::array(lines);
}

} // namespace cli
