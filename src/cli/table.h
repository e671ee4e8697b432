#pragma once

// A plain text table: columns padded to their widest cell, two blanks apart.

#include <QList>
#include <QString>
#include <QStringList>

namespace cli
{

QString FormatTable(const QStringList &headers, const QList<QStringList> &rows);

} // namespace cli
