#include "rules/splittext.h"

#include "rules/characters.h"

#include <QtGlobal>

void SplitText(QChar delimiter, const QString &text, QStringList *list)
{
    if (!list)
        qFatal("Assertion failure");

    list->clear();

    // A zero character ends the text: nothing after it can start a piece,
    // and it cannot be skipped like a blank.
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();

    qsizetype pos = 0;
    auto skipBlanksAndControls = [&] {
        while (pos < end && chars::IsBlankOrControl(text.at(pos)))
            ++pos;
    };

    skipBlanksAndControls();
    while (pos < end) {
        QString piece;
        if (text.at(pos) == u'"') {
            ++pos;
            while (pos < end) {
                const QChar c = text.at(pos);
                if (c == u'"') {
                    if (pos + 1 < end && text.at(pos + 1) == u'"') {
                        piece += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos; // the closing quote
                    break;
                }
                piece += c;
                ++pos;
            }
        } else {
            const qsizetype start = pos;
            while (pos < end && text.at(pos) != delimiter && !chars::IsBlankOrControl(text.at(pos)))
                ++pos;
            piece = text.mid(start, pos - start);
        }
        list->append(piece);

        skipBlanksAndControls();
        if (pos < end && text.at(pos) == delimiter) {
            // A delimiter that closes the text still separates an empty piece.
            if (pos == end - 1)
                list->append(QString());
            ++pos;
            skipBlanksAndControls();
        }
    }
}
