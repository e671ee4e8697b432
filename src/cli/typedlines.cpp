/*
 * Turns input pieces of whatever size into whole lines: the cutter keeps an unfinished line
 * between calls, and a signal goes out for each line completed.
 */
#include "cli/typedlines.h"

namespace cli
{

// "ab\ncd" returns "ab" and keeps "cd", which a later "\n" or end() hands over.
QStringList LineCutter::take(const QString &text)
{
    QStringList lines;
    for (const QChar c : text) {
        if (c == u'\n') {
            if (m_line.endsWith(u'\r'))
                m_line.chop(1);
            lines << m_line;
            m_line.clear();
            m_dropping = false;
        } else if (!m_dropping) {
            m_line += c;
            m_dropping = m_line.size() >= kTypedLineLimit;
        }
    }
    return lines;
}

QStringList LineCutter::end()
{
    const QString last = std::exchange(m_line, QString());
    m_dropping = false;
    return last.isEmpty() ? QStringList() : QStringList{last};
}

void TypedLines::received(const QString &text)
{
    for (const QString &typed : m_cutter.take(text))
        emit line(typed);
}

void TypedLines::ended()
{
    for (const QString &typed : m_cutter.end())
        emit line(typed);
}

} // namespace cli
