#include "station/audittrail.h"

#include "station/auditfilter.h"
#include "text/duration.h"
#include "text/modemtext.h"
#include "text/orderedjson.h"
#include "text/table.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QUuid>

namespace cli
{

namespace
{

QString IsoUtc(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// The profile's own form, its keys sorted as they always were in the
// trail.
QJsonValue ProfileObject(const std::optional<WireSettings> &settings)
{
    if (!settings)
        return QJsonValue::Null;
    QJsonObject object;
    for (auto it = settings->cbegin(); it != settings->cend(); ++it)
        object.insert(SettingKey(it.key()), WireToJson(it.key(), it.value()));
    return object;
}

QString Text(const QJsonObject &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

// A text of the line, unset where it is none (missing, null).
std::optional<QString> TextIfAny(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The record's form: 1 for a line without a number there.
int SchemaOf(const QJsonValue &schema)
{
    if (!schema.isDouble() || schema.toDouble() < 1 || schema.toDouble() > 1e6 ||
        schema.toDouble() != double(int(schema.toDouble())))
        return 1;
    return int(schema.toDouble());
}

OrderedJson AdapterObject(const std::optional<AuditAdapter> &adapter)
{
    if (!adapter)
        return {};
    return OrderedJson::object({
        {QStringLiteral("vendor_id"), TextOrNull(adapter->vendorId)},
        {QStringLiteral("product_id"), TextOrNull(adapter->productId)},
        {QStringLiteral("serial_number"), TextOrNull(adapter->serialNumber)},
        {QStringLiteral("manufacturer"), TextOrNull(adapter->manufacturer)},
        {QStringLiteral("description"), TextOrNull(adapter->description)},
    });
}

AuditAdapter AdapterOf(const QJsonValue &adapter)
{
    const QJsonObject object = adapter.toObject();
    const auto text = [&object](const char *key) {
        return object.value(QLatin1String(key)).toString();
    };
    return {text("vendor_id"), text("product_id"), text("serial_number"), text("manufacturer"),
            text("description")};
}

// The attachment's length, "15.4 s": from its monotonic duration, or from
// its two times in a trail written before it had one; empty when neither
// is there.
QString Length(const AuditEntry &entry)
{
    if (entry.durationMs)
        return Duration(*entry.durationMs, QLocale::c());
    const QDateTime started = QDateTime::fromString(entry.started, Qt::ISODateWithMs);
    const QDateTime ended = QDateTime::fromString(entry.ended, Qt::ISODateWithMs);
    if (!started.isValid() || !ended.isValid())
        return {};
    return Duration(double(started.msecsTo(ended)), QLocale::c());
}

// A length kept in the line, when it is one.
std::optional<double> DurationOf(const QJsonValue &duration)
{
    if (duration.isDouble() && duration.toDouble() >= 0 && duration.toDouble() < 1e15)
        return duration.toDouble();
    return std::nullopt;
}

// The exit code, a whole number from 0 to 255; anything else is not
// taken for a code, least of all for 0.
std::optional<int> ValidExitCode(const QJsonValue &code)
{
    if (!code.isDouble())
        return std::nullopt;
    const double number = code.toDouble();
    if (!(number >= 0 && number <= 255) || number != double(int(number)))
        return std::nullopt;
    return int(number);
}

// What stands where the exit code should, as JSON text.
QString RawExitCode(const QJsonValue &code)
{
    if (code.isDouble())
        return QString::number(code.toDouble(), 'g', 15);
    return QString::fromUtf8(QJsonDocument(QJsonArray{code}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// A record's start in the computer's local time, to the second; as it
// stands where it is no time.
QString LocalStart(const AuditEntry &entry)
{
    if (const std::optional<QDateTime> started = AuditEntryTime(entry.started))
        return started->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return EscapeControls(entry.started);
}

// The unit's label, "SN-0001", and from its second attempt on which one
// it was: "SN-0001 (3ª)"; empty without one.
QString LabelCell(const AuditEntry &entry)
{
    if (!entry.label)
        return {};
    QString cell = EscapeControls(*entry.label);
    if (entry.attempt && *entry.attempt >= 2)
        cell += QStringLiteral(" (") + QString::number(*entry.attempt) + QStringLiteral("ª)");
    return cell;
}

QString ExitCodeText(const AuditEntry &entry)
{
    if (entry.exitCode)
        return QString::number(*entry.exitCode);
    // An attachment found never ended has no code: its program never gave
    // one.
    if (entry.result == u"aborted" && entry.invalidExitCode == u"null")
        return {};
    return QStringLiteral("inválido (") + entry.invalidExitCode + QStringLiteral(")");
}

// A setting's value in an object of the line ("before", "after") as text.
QString Value(const QJsonValue &value)
{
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

// The settings of an object of the line, each one's value as text.
QMap<Setting, QString> Values(const QJsonValue &side)
{
    const QJsonObject object = side.toObject();
    QMap<Setting, QString> values;
    for (Setting setting : AllSettings()) {
        const auto it = object.constFind(SettingKey(setting));
        if (it != object.constEnd())
            values.insert(setting, Value(*it));
    }
    return values;
}

// One CSV field: always quoted, quotes doubled, a NUL written out (\0) as
// no spreadsheet keeps one. A field that a spreadsheet would take for a
// formula (it starts with =, +, -, @, a tab, a carriage return or a line
// feed) gets a leading apostrophe, so that a server name or an error text
// from a modem is shown, never evaluated.
QByteArray CsvField(const QString &text)
{
    QString field = text;
    field.replace(QChar(0), QStringLiteral("\\0"));
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r\n").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + field.toUtf8() + '"';
}

bool Succeeded(const QString &result, std::optional<int> exitCode, const char *wanted)
{
    return result == QLatin1String(wanted) && exitCode == 0;
}

// A line's kind by its "record" member: a line without one is of the
// older forms, all of them finished lines.
AuditKind KindOf(const QJsonObject &record)
{
    const QJsonValue kind = record.value(QLatin1String("record"));
    if (kind.isUndefined())
        return AuditKind::Finished;
    static const std::pair<const char *, AuditKind> kinds[] = {
        {"started", AuditKind::Started},
        {"finished", AuditKind::Finished},
        {"label", AuditKind::Label},
        {"shift", AuditKind::Shift},
    };
    for (const auto &[name, value] : kinds)
        if (kind == QLatin1String(name))
            return value;
    return AuditKind::Other;
}

// The object of a line of the right shape for its kind.
std::optional<QJsonObject> RecordObjectOf(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    const auto texts = [&record](std::initializer_list<const char *> keys) {
        for (const char *key : keys)
            if (!record.value(QLatin1String(key)).isString())
                return false;
        return true;
    };
    switch (KindOf(record)) {
    case AuditKind::Finished:
        // A record the bench wrote has these; a line of another shape ({})
        // is damage, not an attachment that failed.
        if (!texts({"started", "port", "result"}) ||
            !record.contains(QLatin1String("exit_code")))
            return std::nullopt;
        return record;
    case AuditKind::Started:
        return texts({"started", "port", "attachment"}) ? std::optional(record) : std::nullopt;
    case AuditKind::Label:
        // A label taken off an attachment by a correction is null.
        return texts({"attachment"}) && (record.value(QLatin1String("label")).isString() ||
                                         record.value(QLatin1String("label")).isNull())
                   ? std::optional(record)
                   : std::nullopt;
    case AuditKind::Shift:
        return texts({"at"}) ? std::optional(record) : std::nullopt;
    case AuditKind::Other:
        // A kind a later version added: no damage, and nothing this one
        // reads.
        return record.value(QLatin1String("record")).isString() ? std::optional(record)
                                                                : std::nullopt;
    }
    return std::nullopt;
}

OrderedJson TextOrNullJson(const std::optional<QString> &text)
{
    return text ? OrderedJson(*text) : OrderedJson();
}

} // namespace

QString NewRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QByteArray AuditLine(const AuditRecord &record)
{
    // The members of the second form first, in its order, so that a line of
    // any form starts the same; the third form's after them.
    const JsonMembers members = {
        {QStringLiteral("started"), IsoUtc(record.started)},
        {QStringLiteral("ended"),
         record.ended.isValid() ? OrderedJson(IsoUtc(record.ended)) : OrderedJson()},
        {QStringLiteral("duration_ms"),
         record.durationMs ? OrderedJson(double(*record.durationMs)) : OrderedJson()},
        {QStringLiteral("port"), record.port},
        {QStringLiteral("host"), record.host},
        {QStringLiteral("profile"), record.profileName},
        {QStringLiteral("profile_sha256"), record.profileSha256},
        {QStringLiteral("before"), ProfileObject(record.before)},
        {QStringLiteral("after"), ProfileObject(record.after)},
        {QStringLiteral("result"), record.result},
        {QStringLiteral("exit_code"), record.exitCode ? OrderedJson(*record.exitCode) : OrderedJson()},
        {QStringLiteral("error"), record.error},
        {QStringLiteral("settings"), record.settings},
        {QStringLiteral("schema"), kAuditSchema},
        {QStringLiteral("version"), record.version},
        {QStringLiteral("station"), record.station},
        {QStringLiteral("operator"),
         record.operatorName ? OrderedJson(*record.operatorName) : OrderedJson()},
        {QStringLiteral("slot"), TextOrNull(record.slot)},
        {QStringLiteral("adapter"), AdapterObject(record.adapter)},
        {QStringLiteral("id"), record.id},
        {QStringLiteral("record"), QStringLiteral("finished")},
        {QStringLiteral("attachment"), record.attachment},
        {QStringLiteral("outcome"), OutcomeName(record.outcome)},
        {QStringLiteral("label"), TextOrNullJson(record.label)},
        {QStringLiteral("attempt"), record.attempt ? OrderedJson(*record.attempt) : OrderedJson()},
    };
    return OrderedJsonObject(members, false) + '\n';
}

QByteArray AuditLine(const AuditStart &start)
{
    const JsonMembers members = {
        {QStringLiteral("id"), start.id},
        {QStringLiteral("record"), QStringLiteral("started")},
        {QStringLiteral("attachment"), start.attachment},
        {QStringLiteral("started"), IsoUtc(start.started)},
        {QStringLiteral("port"), start.port},
        {QStringLiteral("host"), start.host},
        {QStringLiteral("station"), start.station},
        {QStringLiteral("operator"), TextOrNullJson(start.operatorName)},
        {QStringLiteral("version"), start.version},
        {QStringLiteral("slot"), TextOrNull(start.slot)},
        {QStringLiteral("adapter"), AdapterObject(start.adapter)},
        {QStringLiteral("profile"), start.profileName},
        {QStringLiteral("profile_sha256"), start.profileSha256},
        {QStringLiteral("label"), TextOrNullJson(start.label)},
        {QStringLiteral("schema"), kAuditSchema},
    };
    return OrderedJsonObject(members, false) + '\n';
}

QByteArray AuditLine(const AuditShift &shift)
{
    const JsonMembers members = {
        {QStringLiteral("id"), shift.id},
        {QStringLiteral("record"), QStringLiteral("shift")},
        {QStringLiteral("at"), IsoUtc(shift.at)},
        {QStringLiteral("station"), shift.station},
        {QStringLiteral("operator"), TextOrNullJson(shift.operatorName)},
        {QStringLiteral("schema"), kAuditSchema},
    };
    return OrderedJsonObject(members, false) + '\n';
}

QByteArray AuditLine(const AuditLabel &label)
{
    const JsonMembers members = {
        {QStringLiteral("id"), label.id},
        {QStringLiteral("record"), QStringLiteral("label")},
        {QStringLiteral("attachment"), label.attachment},
        {QStringLiteral("label"), TextOrNullJson(label.label)},
        {QStringLiteral("at"), IsoUtc(label.at)},
        {QStringLiteral("station"), label.station},
        {QStringLiteral("operator"), TextOrNullJson(label.operatorName)},
        {QStringLiteral("schema"), kAuditSchema},
    };
    return OrderedJsonObject(members, false) + '\n';
}

AuditRecord FinishedRecord(const AuditStart &start)
{
    AuditRecord record;
    record.attachment = start.attachment;
    record.started = start.started;
    record.port = start.port;
    record.host = start.host;
    record.profileName = start.profileName;
    record.profileSha256 = start.profileSha256;
    record.label = start.label;
    record.version = start.version;
    record.station = start.station;
    record.operatorName = start.operatorName;
    record.slot = start.slot;
    record.adapter = start.adapter;
    return record;
}

AuditRecord AbortedRecord(const AuditStart &start)
{
    AuditRecord record = FinishedRecord(start);
    record.durationMs.reset();
    record.before.reset();
    record.after.reset();
    record.result = QStringLiteral("aborted");
    record.exitCode.reset();
    record.error = QStringLiteral("a ligação começou e não terminou (queda de energia ou falha); o "
                                  "modem pode estar gravado em parte");
    record.outcome = AttachmentOutcome::Aborted;
    return record;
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
        if (last) {
            trail.tornLast = !line.trimmed().isEmpty();
            break;
        }
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<QJsonObject> record = RecordObjectOf(line)) {
            if (KindOf(*record) == AuditKind::Finished)
                trail.records << *record;
        } else
            trail.damagedLines << int(i + 1);
    }
    return trail;
}

std::optional<AuditEntry> AuditEntryOf(const QByteArray &line)
{
    const std::optional<QJsonObject> record = RecordObjectOf(line);
    if (!record)
        return std::nullopt;
    return AuditEntryFrom(*record);
}

AuditEntry AuditEntryFrom(const QJsonObject &record)
{
    AuditEntry entry;
    entry.kind = KindOf(record);
    entry.id = Text(record, "id");
    entry.attachment = Text(record, "attachment");
    entry.at = Text(record, "at");
    entry.started = Text(record, "started");
    entry.ended = Text(record, "ended");
    entry.durationMs = DurationOf(record.value(QLatin1String("duration_ms")));
    entry.port = Text(record, "port");
    entry.host = Text(record, "host");
    entry.profileName = Text(record, "profile");
    entry.profileSha256 = Text(record, "profile_sha256");
    entry.result = Text(record, "result");
    const QJsonValue code = record.value(QLatin1String("exit_code"));
    entry.exitCode = ValidExitCode(code);
    if (!entry.exitCode)
        entry.invalidExitCode = RawExitCode(code);
    entry.error = Text(record, "error");
    entry.before = Values(record.value(QLatin1String("before")));
    entry.after = Values(record.value(QLatin1String("after")));
    entry.schema = SchemaOf(record.value(QLatin1String("schema")));
    entry.version = Text(record, "version");
    entry.station = TextIfAny(record, "station");
    entry.operatorName = TextIfAny(record, "operator");
    entry.slot = Text(record, "slot");
    entry.adapter = AdapterOf(record.value(QLatin1String("adapter")));
    entry.label = TextIfAny(record, "label");
    const QJsonValue attempt = record.value(QLatin1String("attempt"));
    if (attempt.isDouble() && attempt.toDouble() >= 1 && attempt.toDouble() < 1e9 &&
        attempt.toDouble() == double(int(attempt.toDouble())))
        entry.attempt = int(attempt.toDouble());
    // A line of the older forms has no outcome of its own; nor has a line
    // edited by hand into one no version writes.
    const std::optional<AttachmentOutcome> kept = OutcomeNamed(Text(record, "outcome"));
    entry.outcome = kept ? *kept : OutcomeOf(entry.result, entry.exitCode);
    return entry;
}

void AuditCounts::count(const AuditRecord &record, bool recorded)
{
    ++attachments;
    if (!recorded) {
        ++unrecorded;
        outcomes.count(AttachmentOutcome::Error);
        return;
    }
    outcomes.count(record.outcome);
    const std::optional<int> code = record.exitCode;
    if (Succeeded(record.result, code, "ok"))
        ++written;
    else if (Succeeded(record.result, code, "already_held"))
        ++held;
}

void AuditCounts::count(const AuditEntry &entry)
{
    ++attachments;
    outcomes.count(entry.outcome);
    if (Succeeded(entry.result, entry.exitCode, "ok"))
        ++written;
    else if (Succeeded(entry.result, entry.exitCode, "already_held"))
        ++held;
}

void AuditCounts::countDamaged(qint64 lineNumber)
{
    constexpr int kNamed = 20;
    if (++damaged <= kNamed)
        damagedLines << lineNumber;
}

QString AuditTotals(const AuditTrail &trail)
{
    AuditCounts counts;
    for (const QJsonObject &record : trail.records)
        counts.count(AuditEntryFrom(record));
    counts.tornLast = trail.tornLast;
    for (int number : trail.damagedLines)
        counts.countDamaged(number);
    return AuditTotals(counts);
}

QString AuditTotals(const AuditCounts &counts)
{
    const qint64 failed = counts.attachments - counts.written - counts.held;
    QString totals =
        QStringLiteral("%1 %2: %3 %4, %5 já com o perfil, %6 %7")
            .arg(counts.attachments)
            .arg(counts.attachments == 1 ? QStringLiteral("ligação") : QStringLiteral("ligações"))
            .arg(counts.written)
            .arg(counts.written == 1 ? QStringLiteral("gravado") : QStringLiteral("gravados"))
            .arg(counts.held)
            .arg(failed)
            .arg(failed == 1 ? QStringLiteral("falhou") : QStringLiteral("falharam"));
    if (counts.unrecorded > 0)
        totals += QStringLiteral(" (%1 sem linha no registro)").arg(counts.unrecorded);
    if (counts.untimed > 0)
        totals += QStringLiteral("; %1 %2 fora da listagem por não ter hora legível")
                      .arg(counts.untimed)
                      .arg(counts.untimed == 1 ? QStringLiteral("ligação ficou")
                                               : QStringLiteral("ligações ficaram"));
    if (counts.tornLast)
        totals += QStringLiteral("; a última linha está incompleta (escrita interrompida) e foi "
                                 "ignorada");
    if (counts.damaged > 0) {
        QStringList numbers;
        for (qint64 number : counts.damagedLines)
            numbers << QString::number(number);
        if (counts.damaged > counts.damagedLines.size())
            numbers << QStringLiteral("… (%1 ao todo)").arg(counts.damaged);
        totals +=
            QStringLiteral("; linhas danificadas ignoradas: ") + numbers.join(QStringLiteral(", "));
    }
    return totals;
}

QStringList AuditTableHeaders()
{
    return {QStringLiteral("INÍCIO"),    QStringLiteral("PORTA"),     QStringLiteral("ETIQUETA"),
            QStringLiteral("PERFIL"),    QStringLiteral("DESFECHO"),  QStringLiteral("RESULTADO"),
            QStringLiteral("CÓDIGO"),    QStringLiteral("DURAÇÃO"),   QStringLiteral("ERRO")};
}

QStringList AuditTableRow(const AuditEntry &entry)
{
    return {LocalStart(entry),
            EscapeControls(entry.port),
            LabelCell(entry),
            EscapeControls(entry.profileName),
            OutcomeWord(entry.outcome),
            EscapeControls(AuditResultText(entry.result)),
            EscapeControls(ExitCodeText(entry)),
            Length(entry),
            EscapeControls(entry.error)};
}

QString AuditTable(const AuditTrail &trail)
{
    QList<QStringList> rows;
    for (const QJsonObject &record : trail.records)
        rows << AuditTableRow(AuditEntryFrom(record));
    return FormatTable(AuditTableHeaders(), rows) + AuditTotals(trail) + QLatin1Char('\n');
}

QByteArray AuditCsvHeader(char separator)
{
    QStringList header = {
        QStringLiteral("started"), QStringLiteral("ended"),     QStringLiteral("port"),
        QStringLiteral("host"),    QStringLiteral("profile"),   QStringLiteral("profile_sha256"),
        QStringLiteral("result"),  QStringLiteral("exit_code"), QStringLiteral("error"),
    };
    for (Setting setting : AllSettings())
        header << SettingKey(setting) + QStringLiteral("_before");
    for (Setting setting : AllSettings())
        header << SettingKey(setting) + QStringLiteral("_after");
    // Added with the second form of the record: at the end, so that a
    // spreadsheet made for the first keeps its columns.
    header << QStringLiteral("schema") << QStringLiteral("version") << QStringLiteral("station")
           << QStringLiteral("operator") << QStringLiteral("slot")
           << QStringLiteral("adapter_vendor_id") << QStringLiteral("adapter_product_id")
           << QStringLiteral("adapter_serial_number") << QStringLiteral("adapter_manufacturer")
           << QStringLiteral("adapter_description");
    // Added with the third form, after the second's: the outcome and the
    // attachment, then the unit's label and its attempt.
    header << QStringLiteral("outcome") << QStringLiteral("attachment");
    header << QStringLiteral("label") << QStringLiteral("attempt");
    // CRLF between rows, as spreadsheets expect of CSV.
    QList<QByteArray> fields;
    for (const QString &name : header)
        fields << CsvField(name);
    return fields.join(separator) + "\r\n";
}

QByteArray AuditCsvRow(const AuditEntry &entry, char separator)
{
    QList<QByteArray> fields;
    for (const QString *text : {&entry.started, &entry.ended, &entry.port, &entry.host,
                                &entry.profileName, &entry.profileSha256, &entry.result})
        fields << CsvField(*text);
    fields << CsvField(ExitCodeText(entry)) << CsvField(entry.error);
    for (const QMap<Setting, QString> *side : {&entry.before, &entry.after})
        for (Setting setting : AllSettings())
            fields << CsvField(side->value(setting));
    fields << CsvField(QString::number(entry.schema)) << CsvField(entry.version)
           << CsvField(entry.station.value_or(QString()))
           << CsvField(entry.operatorName.value_or(QString())) << CsvField(entry.slot);
    for (const QString *text :
         {&entry.adapter.vendorId, &entry.adapter.productId, &entry.adapter.serialNumber,
          &entry.adapter.manufacturer, &entry.adapter.description})
        fields << CsvField(*text);
    fields << CsvField(OutcomeName(entry.outcome)) << CsvField(entry.attachment);
    fields << CsvField(entry.label.value_or(QString()))
           << CsvField(entry.attempt ? QString::number(*entry.attempt) : QString());
    return fields.join(separator) + "\r\n";
}

QByteArray AuditCsv(const AuditTrail &trail)
{
    QByteArray csv = AuditCsvHeader();
    for (const QJsonObject &record : trail.records)
        csv += AuditCsvRow(AuditEntryFrom(record));
    return csv;
}

} // namespace cli
