#pragma once

// A plain text table: columns padded to their widest cell, two blanks apart,
// widths counted in terminal cells (a wide character takes two, a combining
// mark none). A layout may cap the cells: a longer one is then cut with
// "…", so that one huge value cannot pad every row of the table.

#include <QList>
#include <QString>
#include <QStringList>

namespace cli
{

// How many terminal cells the text takes.
int CellWidth(const QString &text);

// The columns' widths, measured row by row, so that a table too big to hold
// can be measured in one pass and printed in another.
class TableLayout
{
public:
    // cellLimit: the widest a cell is shown, in terminal cells; 0 for no
    // limit.
    explicit TableLayout(const QStringList &headers, int cellLimit = 0);
    void measure(const QStringList &row);
    // One row as a line, new line included.
    QString line(const QStringList &cells) const;

private:
    int shownWidth(const QString &cell) const;

    QList<int> m_widths;
    int m_cellLimit = 0;
};

QString FormatTable(const QStringList &headers, const QList<QStringList> &rows);

} // namespace cli
