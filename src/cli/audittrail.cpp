/*
 * Turns one modem attachment into a line of JSON, and turns a trail's bytes back into records,
 * totals, a table or CSV. Writing is AuditLine alone; reading starts at ReadAuditTrail, whose
 * AuditTrail then feeds AuditTable, AuditCsv and AuditTotals. Records stay raw JSON objects after
 * reading, so a missing or wrongly typed member shows up only in the small accessors, which give
 * empty text for it. The functions share no state, but the key names written by AuditLine must
 * match those the renderers look up.
 */
#include "cli/audittrail.h"

#include "cli/modemtext.h"
#include "cli/orderedjson.h"
#include "cli/table.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

namespace cli
{

namespace
{

// An invalid time becomes empty text, which Length later takes for a missing time. The format must
// stay the one Length parses with.
QString IsoUtc(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QJsonValue ProfileObject(const std::optional<WireSettings> &settings)
{
    // Null keeps "could not be read" apart from a profile that was read; Value finds no settings
    // in it, so its CSV cells stay empty.
    if (!settings)
        return QJsonValue::Null;
    // The profile's own form, in the profile's key order, read back as an
    // object so that it nests in the line.
    return QJsonDocument::fromJson(ProfileJson(*settings)).object();
}

QString Text(const QJsonObject &record, const char *key)
{
    // A missing key or a value that is no string gives empty text, so an odd record costs a blank
    // cell and never an error.
    return record.value(QLatin1String(key)).toString();
}

// The attachment's length from its two times, "15.4 s"; empty when either
// is missing.
QString Length(const QJsonObject &record)
{
    const QDateTime started = QDateTime::fromString(Text(record, "started"), Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(Text(record, "ended"), Qt::ISODateWithMs);
    if (!started.isValid() || !ended.isValid())
        return {};
    // From 09:14:03.120 to 09:14:18.500 is 15380 ms, shown as "15.4 s". The C locale keeps the
    // decimal point whatever the user's language; an end before the start gives a negative length.
    return QLocale::c().toString(started.msecsTo(ended) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString ExitCode(const QJsonObject &record)
{
    // The type is tested first because toInt() gives 0 for a missing value too, which would read
    // as success.
    const QJsonValue code = record.value(QLatin1String("exit_code"));
    return code.isDouble() ? QString::number(code.toInt()) : QString();
}

// A setting's value in an object of the line ("before", "after") as text.
QString Value(const QJsonObject &record, const char *side, const QString &key)
{
    // A side that is null or missing becomes an empty object here, so the lookup yields an
    // undefined value and ends in the default case.
    const QJsonValue value = record.value(QLatin1String(side)).toObject().value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    default:
        return {};
    }
}

// One CSV field: always quoted, quotes doubled. A field that a spreadsheet
// would take for a formula (it starts with =, +, -, @ or a tab) gets a
// leading apostrophe, so that a server name or an error text from a modem
// is shown, never evaluated.
QByteArray CsvField(const QString &text)
{
    QString field = text;
    // The test looks at the text's own first character, before any quoting. A text =a"b gets the
    // apostrophe, then the doubled quote, and ends as "'=a""b". A negative number such as -70 gets
    // the apostrophe too, as does a leading carriage return.
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + field.toUtf8() + '"';
}

} // namespace

QByteArray AuditLine(const AuditRecord &record)
{
    const JsonMembers members = {
        {QStringLiteral("started"), IsoUtc(record.started)},
        {QStringLiteral("ended"), IsoUtc(record.ended)},
        {QStringLiteral("port"), record.port},
        {QStringLiteral("host"), record.host},
        {QStringLiteral("profile"), record.profileName},
        {QStringLiteral("profile_sha256"), record.profileSha256},
        {QStringLiteral("before"), ProfileObject(record.before)},
        {QStringLiteral("after"), ProfileObject(record.after)},
        {QStringLiteral("result"), record.result},
        {QStringLiteral("exit_code"), record.exitCode},
        {QStringLiteral("error"), record.error},
        {QStringLiteral("settings"), record.settings},
    };
    // The new line comes last and marks the record as whole: ReadAuditTrail takes a last piece
    // without one for torn.
    return OrderedJsonObject(members, false) + '\n';
}

AuditTrail ReadAuditTrail(const QByteArray &bytes)
{
    AuditTrail trail;
    const QList<QByteArray> lines = bytes.split('\n');
    // split() leaves an empty last piece after a closing new line; anything
    // else there is a line whose writing was cut short.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const bool last = i == lines.size() - 1;
        // The last piece is never parsed, even if it happens to be valid JSON, since only the new
        // line proves a line complete. An empty file is a single empty piece and gives neither
        // records nor a torn line.
        if (last) {
            trail.tornLast = !line.trimmed().isEmpty();
            break;
        }
        // Blank lines are no damage, but they still count in the line numbers: in "{}", blank,
        // "x", the damaged line is 3.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            trail.damagedLines << int(i + 1);
        else
            trail.records << document.object();
    }
    return trail;
}

QString AuditTotals(const AuditTrail &trail)
{
    qsizetype written = 0;
    qsizetype held = 0;
    for (const QJsonObject &record : trail.records) {
        const QString result = Text(record, "result");
        if (result == QLatin1String("ok"))
            ++written;
        else if (result == QLatin1String("already_held"))
            ++held;
    }
    // Whatever is neither "ok" nor "already_held" counts as failed, including a record without a
    // result. With 12 records, 10 written and 1 held, 1 failed.
    const qsizetype failed = trail.records.size() - written - held;
    QString totals =
        QStringLiteral("%1 %2: %3 %4, %5 já com o perfil, %6 %7")
            .arg(trail.records.size())
            .arg(trail.records.size() == 1 ? QStringLiteral("ligação") : QStringLiteral("ligações"))
            .arg(written)
            .arg(written == 1 ? QStringLiteral("gravado") : QStringLiteral("gravados"))
            .arg(held)
            .arg(failed)
            .arg(failed == 1 ? QStringLiteral("falhou") : QStringLiteral("falharam"));
    if (trail.tornLast)
        totals += QStringLiteral("; a última linha está incompleta (escrita interrompida) e foi "
                                 "ignorada");
    if (!trail.damagedLines.isEmpty()) {
        QStringList numbers;
        for (int number : trail.damagedLines)
            numbers << QString::number(number);
        totals +=
            QStringLiteral("; linhas danificadas ignoradas: ") + numbers.join(QStringLiteral(", "));
    }
    return totals;
}

QString AuditTable(const AuditTrail &trail)
{
    QList<QStringList> rows;
    for (const QJsonObject &record : trail.records) {
        // Texts from the trail pass through EscapeControls because they are bound for a terminal;
        // ExitCode and Length build theirs from parsed numbers and times.
        rows << QStringList{EscapeControls(Text(record, "started")),
                            EscapeControls(Text(record, "port")),
                            EscapeControls(Text(record, "profile")),
                            EscapeControls(Text(record, "result")),
                            ExitCode(record),
                            Length(record),
                            EscapeControls(Text(record, "error"))};
    }
    return FormatTable({QStringLiteral("INÍCIO (UTC)"), QStringLiteral("PORTA"),
                        QStringLiteral("PERFIL"), QStringLiteral("RESULTADO"),
                        QStringLiteral("CÓDIGO"), QStringLiteral("DURAÇÃO"),
                        QStringLiteral("ERRO")},
                       rows) +
           AuditTotals(trail) + QLatin1Char('\n');
}

QByteArray AuditCsv(const AuditTrail &trail)
{
    // The header and the row loop below list the columns separately, so a column added, moved or
    // dropped here needs the same change there.
    QStringList header = {
        QStringLiteral("started"), QStringLiteral("ended"),     QStringLiteral("port"),
        QStringLiteral("host"),    QStringLiteral("profile"),   QStringLiteral("profile_sha256"),
        QStringLiteral("result"),  QStringLiteral("exit_code"), QStringLiteral("error"),
    };
    for (Setting setting : AllSettings())
        header << SettingKey(setting) + QStringLiteral("_before");
    for (Setting setting : AllSettings())
        header << SettingKey(setting) + QStringLiteral("_after");

    // CRLF between rows, as spreadsheets expect of CSV.
    QByteArray csv;
    QList<QByteArray> fields;
    for (const QString &name : header)
        fields << CsvField(name);
    csv += fields.join(',') + "\r\n";
    for (const QJsonObject &record : trail.records) {
        fields.clear();
        for (const char *key :
             {"started", "ended", "port", "host", "profile", "profile_sha256", "result"})
            fields << CsvField(Text(record, key));
        fields << CsvField(ExitCode(record)) << CsvField(Text(record, "error"));
        // Side outside, setting inside: this repeats the header's order, all the _before columns
        // and then all the _after ones.
        for (const char *side : {"before", "after"})
            for (Setting setting : AllSettings())
                fields << CsvField(Value(record, side, SettingKey(setting)));
        csv += fields.join(',') + "\r\n";
    }
    return csv;
}

} // namespace cli
