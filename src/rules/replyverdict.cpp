/*
 * Judges replies line by line. Write replies go through JudgeReply() and query replies through
 * JudgeQueryReply(); both rest on IsAcknowledgement(), which lets an error line outweigh an "OK".
 * A query's value is taken only once the acknowledgement, the separator and the label have passed,
 * in that order.
 */
#include "rules/replyverdict.h"

#include "rules/commandset.h"

#include <QStringList>

namespace cmd
{

namespace
{

QStringList Lines(const QString &replyText)
{
    QStringList lines;
    QString line;
    for (const QChar c : replyText) {
        // "\r\n" ends two lines, the second empty, which matches neither "OK" nor "ERROR".
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no line end; there is thus at least one line, even for an empty
    // reply.
    lines << line;
    return lines;
}

// Blanks only: a control character inside a line is part of what the modem
// said.
QString WithoutBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text.at(first) == u' ' || text.at(first) == u'\t'))
        ++first;
    while (last > first && (text.at(last - 1) == u' ' || text.at(last - 1) == u'\t'))
        --last;
    return text.mid(first, last - first);
}

} // namespace

bool SaysError(const QString &replyText)
{
    for (const QString &line : Lines(replyText))
        if (WithoutBlanks(line).startsWith(QLatin1String("ERROR")))
            return true;
    return false;
}

bool IsAcknowledgement(const QString &replyText)
{
    // Errors are looked for first, so "OK\r\nERROR" is refused although it has an "OK" line.
    if (SaysError(replyText))
        return false;
    for (const QString &line : Lines(replyText))
        if (WithoutBlanks(line) == QLatin1String("OK"))
            return true;
    return false;
}

ReplyVerdict JudgeReply(const QString &replyText)
{
    if (IsAcknowledgement(replyText))
        return ReplyVerdict::Acknowledged;
    // TrimControls() also removes line ends, so "\r\n" alone counts as no answer.
    return TrimControls(replyText).isEmpty() ? ReplyVerdict::NoAnswer : ReplyVerdict::Refused;
}

QString CommandWord(settings::Setting setting)
{
    // "AT+OC?" names the setting OC.
    QString query = QString::fromLatin1(settings::Define(setting).query);
    // Each end is removed only if present.
    if (query.startsWith(QLatin1String("AT+")))
        query.remove(0, 3);
    if (query.endsWith(QLatin1Char('?')))
        query.chop(1);
    return query;
}

QueryAnswer JudgeQueryReply(settings::Setting setting, const QString &replyText)
{
    QueryAnswer answer;
    if (!IsAcknowledgement(replyText)) {
        answer.kind = QueryAnswer::Kind::Refused;
        return answer;
    }
    // WholeReplyValue() starts from this same first ": ", so the label checked here belongs to the
    // value returned below.
    const qsizetype separator = replyText.indexOf(QLatin1String(": "));
    if (separator < 0) {
        answer.kind = QueryAnswer::Kind::NoValue;
        return answer;
    }
    // The label is what stands before the separator on its own line.
    qsizetype lineStart = separator;
    // For "OK\r\n+OC: 15\r\n" this walks back from the colon to the "+", leaving the "OK" line out
    // of the label.
    while (lineStart > 0 && replyText.at(lineStart - 1) != u'\r' &&
           replyText.at(lineStart - 1) != u'\n')
        --lineStart;
    QString label = WithoutBlanks(replyText.mid(lineStart, separator - lineStart));
    const QString word = label.startsWith(QLatin1Char('+')) ? label.mid(1) : label;
    // The match is exact and case-sensitive; the label reported on a mismatch keeps its "+".
    if (word != CommandWord(setting)) {
        answer.kind = QueryAnswer::Kind::OtherLabel;
        answer.label = label;
        return answer;
    }
    answer.kind = QueryAnswer::Kind::Value;
    answer.value = WholeReplyValue(setting, replyText);
    return answer;
}

} // namespace cmd
