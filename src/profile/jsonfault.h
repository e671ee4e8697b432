#pragma once

// The first fault of a text that is no valid JSON, in the words a person who
// edits a profile by hand understands ("vírgula sobrando antes de }", "falta
// a aspa que fecha o texto"), and where it is. Qt's parser tells only that
// the object never ended, often far from the fault.

#include <QByteArray>
#include <QString>
#include <optional>

namespace cli
{

struct JsonFault {
    QString what;
    // Where, as a byte offset into the text.
    qsizetype offset = 0;
};

// Empty when the scan finds no fault (the text is valid JSON, or its fault
// is one only a full parser tells).
std::optional<JsonFault> FindJsonFault(const QByteArray &json);

// "linha 3, coluna 7" for a byte offset into the text.
QString LineAndColumn(const QByteArray &json, qsizetype offset);

} // namespace cli
