#include "station/storerow.h"

#include "station/attachmentoutcome.h"
#include "station/audittrail.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli
{

namespace
{

QString MemberText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A time member as ISO text in UTC, where it reads as one.
QString MemberTime(const QJsonObject &object, const char *key)
{
    const QDateTime time = QDateTime::fromString(MemberText(object, key), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QJsonValue WithoutNulChar(const QJsonValue &value)
{
    if (value.isString()) {
        QString text = value.toString();
        return text.replace(QChar(0), QChar(0xFFFD));
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(WithoutNulChar(item));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(QString(it.key()).replace(QChar(0), QChar(0xFFFD)),
                          WithoutNulChar(it.value()));
        return object;
    }
    return value;
}

} // namespace

QString StoreRow::when() const
{
    return !ended.isEmpty() ? ended : !at.isEmpty() ? at : started;
}

QString DerivedLineId(const QByteArray &line)
{
    return QString::fromLatin1(QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex());
}

std::optional<StoreRow> StoreRowOf(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    StoreRow row;
    row.id = MemberText(object, "id");
    if (row.id.isEmpty())
        row.id = DerivedLineId(line);
    row.attachment = MemberText(object, "attachment");
    if (row.attachment.isEmpty())
        row.attachment = row.id;
    row.kind = MemberText(object, "record");
    if (row.kind.isEmpty())
        row.kind = QStringLiteral("finished");
    row.station = MemberText(object, "station");
    row.operatorName = MemberText(object, "operator");
    row.label = MemberText(object, "label");
    row.result = MemberText(object, "result");
    // A whole number from 0 to 255, as the trail's reader takes it.
    row.exitCode = AuditEntryFrom(object).exitCode;
    row.outcome = MemberText(object, "outcome");
    // A finished line of an older form says none: the one its result and
    // exit code make, as the trail's reader derives it.
    if (row.outcome.isEmpty() && row.kind == u"finished")
        row.outcome = OutcomeName(OutcomeOf(row.result, row.exitCode));
    row.port = MemberText(object, "port");
    row.slot = MemberText(object, "slot");
    row.started = MemberTime(object, "started");
    row.ended = MemberTime(object, "ended");
    row.at = MemberTime(object, "at");
    // The server keeps no NUL in a text; the few lines with one are kept
    // with U+FFFD in its place.
    row.record =
        line.contains("\\u0000")
            ? QJsonDocument(WithoutNulChar(object).toObject()).toJson(QJsonDocument::Compact)
            : line;
    for (QString *text : {&row.id, &row.attachment, &row.kind, &row.station, &row.operatorName,
                          &row.label, &row.outcome, &row.result, &row.port, &row.slot})
        text->replace(QChar(0), QChar(0xFFFD));
    return row;
}

QString LineIdOf(const QByteArray &line)
{
    const std::optional<StoreRow> row = StoreRowOf(line);
    return row ? row->id : QString();
}

} // namespace cli
