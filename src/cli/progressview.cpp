#include "cli/progressview.h"

#include "text/modemtext.h"
#include "cli/outputstreams.h"
#include "cli/terminal.h"

#include <QSet>
#include <climits>

namespace cli
{

namespace
{

const char *const kGreen = "\x1b[32m";
const char *const kRed = "\x1b[31m";
const char *const kReset = "\x1b[0m";
const QChar kEllipsis(0x2026);

// Widths are counted in characters: the program's texts and port names
// hold no double-width ones.
int Width(const QString &text)
{
    return int(text.toUcs4().size());
}

QString Pad(const QString &text, int width)
{
    return text + QString(qMax(0, width - Width(text)), QLatin1Char(' '));
}

// Of the whole line, the share the port's name may take.
int NameBudget(int columns)
{
    return qMax(6, columns * 2 / 5);
}

// The last parts of each path, as many as it takes to tell them apart.
QStringList UniqueTails(const QStringList &ports)
{
    QList<QStringList> parts;
    for (const QString &port : ports)
        parts << port.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A number alone names no port (/dev/pts/17 is "pts/17"): it takes the
    // folder it is in along.
    QList<int> taken;
    for (const QStringList &part : parts) {
        bool number = false;
        part.value(part.size() - 1).toLongLong(&number);
        taken << (number && part.size() > 1 ? 2 : 1);
    }
    QStringList names;
    for (;;) {
        names.clear();
        for (int i = 0; i < ports.size(); ++i)
            names << (parts[i].isEmpty() ? ports[i]
                                         : parts[i]
                                               .mid(qMax(0, int(parts[i].size()) - taken[i]))
                                               .join(QLatin1Char('/')));
        bool grew = false;
        for (int i = 0; i < ports.size(); ++i) {
            if (names.count(names[i]) > 1 && taken[i] < parts[i].size()) {
                ++taken[i];
                grew = true;
            }
        }
        if (!grew)
            return names;
    }
}

} // namespace

QString CutToWidth(const QString &text, int columns)
{
    const QList<uint> characters = text.toUcs4();
    if (columns <= 0 || characters.size() <= columns)
        return text;
    QString cut =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), columns - 1);
    return cut + kEllipsis;
}

QStringList ShortPortNames(const QStringList &ports, int budget)
{
    QStringList names = UniqueTails(ports);
    int longest = 0;
    int shortest = INT_MAX;
    for (const QString &name : names) {
        longest = qMax(longest, Width(name));
        shortest = qMin(shortest, Width(name));
    }
    if (budget <= 0 || longest <= budget)
        return names;

    // What all of them share tells none of them apart.
    const bool several = QSet<QString>(names.begin(), names.end()).size() > 1;
    if (several) {
        QList<QList<uint>> chars;
        for (const QString &name : names)
            chars << name.toUcs4();
        int prefix = 0;
        while (prefix < shortest - 1) {
            bool same = true;
            for (const auto &c : chars)
                same = same && c[prefix] == chars.front()[prefix];
            if (!same)
                break;
            ++prefix;
        }
        int suffix = 0;
        while (prefix + suffix < shortest - 1) {
            bool same = true;
            for (const auto &c : chars)
                same = same &&
                       c[c.size() - 1 - suffix] == chars.front()[chars.front().size() - 1 - suffix];
            if (!same)
                break;
            ++suffix;
        }
        // Left out by whole words, so that what is left reads as part of the
        // name: "…A10K3B7Q…" of "usb-FTDI_…_A10K3B7Q-if00-port0".
        const auto isSeparator = [](uint c) {
            return c == '_' || c == '-' || c == '/' || c == '.' || c == ' ';
        };
        const QList<uint> &first = chars.front();
        while (prefix > 0 && !isSeparator(first[prefix - 1]))
            --prefix;
        while (suffix > 0 && !isSeparator(first[first.size() - suffix]))
            --suffix;
        // Left out only where it saves more than the mark it leaves.
        if (prefix < 2)
            prefix = 0;
        if (suffix < 2)
            suffix = 0;
        QList<QList<uint>> middles;
        for (const auto &c : chars)
            middles << c.mid(prefix, c.size() - prefix - suffix);
        // Still too wide, the part the names share at their start goes too,
        // even within a word: what is cut off at the end must be what tells
        // them apart least ("…B7Q…" and "…C8R…" for "A10K3B7Q", "A10K3C8R").
        const int marks = (prefix > 0 ? 1 : 0) + (suffix > 0 ? 1 : 0);
        int widest = 0;
        qsizetype narrowest = LLONG_MAX;
        for (const auto &m : middles) {
            widest = qMax(widest, int(m.size()) + marks);
            narrowest = qMin(narrowest, m.size());
        }
        if (widest > budget) {
            qsizetype shared = 0;
            while (shared < narrowest - 1) {
                bool same = true;
                for (const auto &m : middles)
                    same = same && m[shared] == middles.front()[shared];
                if (!same)
                    break;
                ++shared;
            }
            if (shared >= 2) {
                for (auto &m : middles)
                    m.remove(0, shared);
                prefix = qMax(prefix, 1);
            }
        }
        for (int i = 0; i < names.size(); ++i) {
            const auto &m = middles[i];
            const QString middle =
                QString::fromUcs4(reinterpret_cast<const char32_t *>(m.constData()), m.size());
            names[i] = (prefix > 0 ? QString(kEllipsis) : QString()) + middle +
                       (suffix > 0 ? QString(kEllipsis) : QString());
        }
    }
    for (QString &name : names)
        name = CutToWidth(name, budget);
    return names;
}

ProgressView::ProgressView(const QStringList &ports, std::FILE *stream)
    : m_stream(stream), m_live(IsTerminal(stream)), m_colour(UseColour(stream))
{
    // A port's name is the user's or the system's, and may hold anything.
    for (const QString &port : ports)
        m_ports << TerminalSafe(port);
    for (const QString &port : m_ports)
        m_width = qMax(m_width, int(port.size()));
    for (int i = 0; i < ports.size(); ++i)
        m_lastPhase << QString();
    // The cursor cannot climb above the top of the screen: with more ports
    // than rows, plain lines.
    const TerminalSize size = SizeOf(stream);
    if (m_live && size.rows > 0 && size.rows <= ports.size())
        m_live = false;
    for (int i = 0; i < ports.size(); ++i) {
        m_texts << QString();
        m_colours << nullptr;
    }
    if (!m_live)
        return;
    drawAll();
}

void ProgressView::drawAll()
{
    // One line per port, below which the cursor waits.
    m_columns = SizeOf(m_stream).columns;
    QByteArray lines;
    for (int i = 0; i < m_ports.size(); ++i) {
        const bool paint = m_colours[i] && m_colour;
        lines += QByteArray("\r\x1b[2K") + (paint ? m_colours[i] : "") +
                 Encoded(liveLine(i, m_texts[i])) + (paint ? kReset : "") + '\n';
    }
    WriteOut(m_stream, lines);
}

void ProgressView::update(int index, const QString &phase, int step, int steps)
{
    if (!m_live) {
        // Steps are too many for a log; phases are not.
        if (phase == m_lastPhase[index])
            return;
        m_lastPhase[index] = phase;
        show(index, phase, nullptr);
        return;
    }
    QString text = phase;
    if (steps > 0)
        text += QStringLiteral(" ") + QString::number(step) + QStringLiteral("/") +
                QString::number(steps);
    show(index, text, nullptr);
}

void ProgressView::succeeded(int index, const QString &text)
{
    show(index, text, kGreen);
}

void ProgressView::failed(int index, const QString &text)
{
    // The failure is printed whole just after, once is enough: here only
    // that it failed.
    show(index, text.section(QStringLiteral(": "), 0, 0), kRed);
}

QString ProgressView::liveLine(int index, const QString &text) const
{
    // One column is left free: a line that fills the last one leaves some
    // terminals waiting to wrap at the next character.
    const int columns = SizeOf(m_stream).columns - 1;
    const QStringList names = ShortPortNames(m_ports, columns > 0 ? NameBudget(columns) : 0);
    int width = 0;
    for (const QString &name : names)
        width = qMax(width, Width(name));
    const QString line =
        text.isEmpty() ? names[index] : Pad(names[index], width) + QStringLiteral("  ") + text;
    return CutToWidth(line, columns);
}

void ProgressView::show(int index, const QString &shownText, const char *colour)
{
    const QString text = TerminalSafe(shownText);
    const bool paint = colour && m_colour;
    if (!m_live) {
        WriteOut(m_stream, Encoded(m_ports[index].leftJustified(m_width) + QStringLiteral("  ") +
                                   text + QLatin1Char('\n')));
        return;
    }
    m_texts[index] = text;
    m_colours[index] = colour;
    if (SizeOf(m_stream).columns != m_columns) {
        drawAll();
        return;
    }
    const QByteArray line = Encoded(liveLine(index, text));
    // Up to the port's line, rewrite it, and back down below the last one.
    // The colour covers the whole line, so that a cut never splits it.
    const int up = int(m_ports.size()) - index;
    const QByteArray moves = QByteArray::number(up);
    WriteOut(m_stream, "\x1b[" + moves + "A\r\x1b[2K" + (paint ? colour : "") + line +
                           (paint ? kReset : "") + "\x1b[" + moves + "B\r");
}

} // namespace cli
