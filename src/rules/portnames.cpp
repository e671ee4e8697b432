#include "rules/portnames.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace
{

bool holdsIgnoringCase(const QStringList &names, const QString &name)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &held) {
        return QString::compare(held, name, Qt::CaseInsensitive) == 0;
    });
}

// Ascending, ignoring letter case, in the user's locale, and strictly
// character by character: COM10 comes before COM2.
void sortPortNames(QStringList &names)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);

    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        if (order != 0)
            return order < 0;
        // Names the locale deems equal still get one fixed order.
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

QStringList ListSerialPorts(const QString &commaText)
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
        if (!holdsIgnoringCase(names, name))
            names.append(name);
    }
    sortPortNames(names);
    return names;
}
