#include "rules/portnames.h"

#include <algorithm>

namespace
{

bool holdsIgnoringCase(const QStringList &names, const QString &name)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &held) {
        return QString::compare(held, name, Qt::CaseInsensitive) == 0;
    });
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The run of digits, or of anything else, that starts at pos.
QStringView runAt(const QString &text, qsizetype pos)
{
    const bool digits = isDigit(text.at(pos));
    qsizetype end = pos;
    while (end < text.size() && isDigit(text.at(end)) == digits)
        ++end;
    return QStringView(text).mid(pos, end - pos);
}

// Two runs of digits by the number they write.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Natural order: runs of digits by their number, the rest by its text with
// letter case ignored. Names still equal keep one fixed order.
bool naturallyBefore(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView runA = runAt(a, i);
        const QStringView runB = runAt(b, j);
        const bool numbers = isDigit(runA.front()) && isDigit(runB.front());
        const int order =
            numbers ? compareNumbers(runA, runB) : runA.compare(runB, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        i += runA.size();
        j += runB.size();
    }
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

QStringList OrderPortNames(const QStringList &names, const QStringList &adapters)
{
    QStringList ordered = names;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString &a, const QString &b) {
        const bool adapterA = holdsIgnoringCase(adapters, a);
        const bool adapterB = holdsIgnoringCase(adapters, b);
        if (adapterA != adapterB)
            return adapterA;
        return naturallyBefore(a, b);
    });
    return ordered;
}

QStringList ListSerialPorts(const QString &commaText, const QStringList &adapters,
                            const QStringList &consoles)
{
    QStringList names;
    qsizetype pos = 0;
    while (pos < commaText.size()) {
        qsizetype comma = commaText.indexOf(u',', pos);
        if (comma < 0)
            comma = commaText.size();
        // Taken exactly as listed: no trimming and no unquoting.
        const QString name = commaText.mid(pos, comma - pos);
        pos = comma + 1;
        // Nothing is ever to be written to the system's console.
        if (!name.isEmpty() && holdsIgnoringCase(consoles, name))
            continue;
        if (!holdsIgnoringCase(names, name))
            names.append(name);
    }
    return OrderPortNames(names, adapters);
}
