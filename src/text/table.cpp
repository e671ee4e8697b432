/*
 * Lays out rows in two passes: the headers give the first widths, measure widens them row by row,
 * and line pads each cell to them. Every row must be measured before the first line is made, or
 * the columns of later lines may shift. Both passes apply the same cell limit, so a cut cell still
 * fits its column.
 */
#include "text/table.h"

namespace cli
{

namespace
{

// East Asian wide and full-width characters, and the emoji, take two cells.
bool IsWide(char32_t u)
{
    static constexpr char32_t kRanges[][2] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    for (const auto &range : kRanges)
        if (u >= range[0] && u <= range[1])
            return true;
    return false;
}

int CharWidth(char32_t u)
{
    // The category is asked before the wide ranges, because some marks lie inside them: U+302A is
    // a combining mark and takes no cell.
    switch (QChar::category(u)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        return IsWide(u) ? 2 : 1;
    }
}

// The text cut to at most limit cells, the cut marked with "…".
QString Fit(const QString &text, int limit)
{
    if (CellWidth(text) <= limit)
        return text;
    QString fitted;
    int width = 0;
    for (const char32_t u : text.toUcs4()) {
        const int w = CharWidth(u);
        // One cell is kept for the "…". With a limit of 4, a text of wide characters keeps just
        // one of them, since a second would need cells 3 and 4; the result is 3 cells wide.
        if (width + w > limit - 1)
            break;
        fitted += QString::fromUcs4(&u, 1);
        width += w;
    }
    return fitted + QStringLiteral("…");
}

} // namespace

int CellWidth(const QString &text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar high = text.at(i);
        char32_t u = high.unicode();
        // A pair counts as one character; a lone half is measured by itself and takes one cell.
        if (high.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            u = QChar::surrogateToUcs4(high, text.at(++i));
        width += CharWidth(u);
    }
    return width;
}

TableLayout::TableLayout(const QStringList &headers, int cellLimit) : m_cellLimit(cellLimit)
{
    for (const QString &header : headers)
        m_widths << CellWidth(header);
}

void TableLayout::measure(const QStringList &row)
{
    // Cells beyond the last header are not measured, and a short row leaves the remaining widths
    // alone.
    for (qsizetype i = 0; i < row.size() && i < m_widths.size(); ++i)
        m_widths[i] = qMax(m_widths[i], shownWidth(row[i]));
}

int TableLayout::shownWidth(const QString &cell) const
{
    const int width = CellWidth(cell);
    return m_cellLimit > 0 ? qMin(width, m_cellLimit) : width;
}

QString TableLayout::line(const QStringList &cells) const
{
    QString text;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString cell = m_cellLimit > 0 ? Fit(cells[i], m_cellLimit) : cells[i];
        // The last column is not padded: no blanks at the line's end.
        if (i + 1 == cells.size()) {
            text += cell;
            break;
        }
        // A cell of 5 in a column of 8 gets 3 + 2 blanks. A column without a header has width 0
        // here, and qMax keeps the count from going negative, so the two blanks remain.
        text += cell + QString(qMax(0, m_widths.value(i) - CellWidth(cell)) + 2, QLatin1Char(' '));
    }
    return text + QLatin1Char('\n');
}

QString FormatTable(const QStringList &headers, const QList<QStringList> &rows)
{
    TableLayout layout(headers);
    for (const QStringList &row : rows)
        layout.measure(row);
    QString table = layout.line(headers);
    for (const QStringList &row : rows)
        table += layout.line(row);
    return table;
}

} // namespace cli
