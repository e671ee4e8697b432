/*
 * Measures the columns over the headers and all rows first, then builds every line, the header's
 * included, with one lambda that pads to those widths.
 */
#include "cli/table.h"

namespace cli
{

QString FormatTable(const QStringList &headers, const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QString &header : headers)
        widths << header.size();
    // Cells beyond the last header are not measured.
    for (const QStringList &row : rows)
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = qMax(widths[i], row[i].size());

    const auto line = [&widths](const QStringList &cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // The last column is not padded: no blanks at the line's end.
            const bool last = i + 1 == cells.size();
            // For a column without a header value(i) gives 0, so its cell stays unpadded.
            text +=
                last ? cells[i] : cells[i].leftJustified(widths.value(i)) + QStringLiteral("  ");
        }
        return text + QLatin1Char('\n');
    };

    QString table = line(headers);
    for (const QStringList &row : rows)
        table += line(row);
    return table;
}

} // namespace cli
