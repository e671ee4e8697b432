/*
 * Keeps a block of slot lines at the bottom of a terminal by clearing it and drawing it whole
 * again at every change. The count of lines last drawn links the two steps: erase climbs by it,
 * draw sets it, so anything else written to the terminal while the block stands has to go through
 * above. Off a terminal both steps do nothing, and update writes plain lines instead.
 */
#include "cli/slotview.h"

#include "cli/outputstreams.h"
#include "cli/progressview.h"
#include "cli/terminal.h"
#include "text/duration.h"
#include "text/modemtext.h"

namespace cli
{

SlotView::SlotView(std::FILE *stream) : m_stream(stream), m_live(IsTerminal(stream)) {}

void SlotView::above(const std::function<void()> &write)
{
    erase();
    write();
    draw();
}

void SlotView::update(const SlotState &state)
{
    qsizetype at = 0;
    // Slots are matched by identity, not by port name; at ends up equal to the size when the slot
    // is new.
    while (at < m_lines.size() && m_lines[at].identity != state.identity)
        ++at;
    const bool known = at < m_lines.size();
    if (!m_live) {
        // A line per class, for the working ones: a verdict and a modem taken
        // out have their lines already.
        if (!state.working() || (known && m_lines[at].state.kind == state.kind))
            return;
        if (!known)
            m_lines.append(Line{state.identity, state.port, {}, {}});
        m_lines[at].state = state;
        WriteOut(m_stream, Encoded(TerminalSafe(state.port) + QStringLiteral(": ") +
                                   TerminalSafe(SlotKindWord(state.kind)) + QLatin1Char('\n')));
        return;
    }
    // draw only adds lines below the cursor, so the old block has to go first. When the last slot
    // is removed, draw returns at once and the screen stays cleared.
    erase();
    if (!state.working()) {
        if (known)
            m_lines.removeAt(at);
    } else {
        if (!known)
            m_lines.append(Line{state.identity, state.port, {}, {}});
        m_lines[at].state = state;
        // Restarted with each state, because the state brings its own elapsed time and draw adds
        // only what has passed since.
        m_lines[at].since.start();
    }
    draw();
}

void SlotView::tick()
{
    if (!m_live || m_lines.isEmpty())
        return;
    erase();
    draw();
}

void SlotView::erase()
{
    // With nothing drawn no sequence may be sent: terminals take a move up by 0 as a move by 1,
    // which would clear a line that stays.
    if (!m_live || m_drawn == 0)
        return;
    // Up to the first slot line, and everything from there down cleared.
    WriteOut(m_stream, "\x1b[" + QByteArray::number(m_drawn) + "A\r\x1b[J");
    m_drawn = 0;
}

void SlotView::draw()
{
    if (!m_live || m_lines.isEmpty())
        return;
    const TerminalSize size = SizeOf(m_stream);
    // One column free, so that no line waits to wrap; rows to spare, so that
    // the cursor can always climb back to the first slot line.
    const int columns = size.columns > 1 ? size.columns - 1 : 0;
    // 24 rows leave room for 22 lines; with an unknown or tiny height every slot is drawn.
    const int room = size.rows > 2 ? size.rows - 2 : int(m_lines.size());
    QStringList ports;
    for (const Line &line : std::as_const(m_lines))
        ports << TerminalSafe(line.port);
    const QStringList names = ShortPortNames(ports, columns > 0 ? qMax(6, columns * 2 / 5) : 0);
    int width = 0;
    for (const QString &name : names)
        width = qMax(width, int(name.size()));
    QByteArray block;
    const int shown = qMin(int(m_lines.size()), room);
    for (int i = 0; i < shown; ++i) {
        // When not all fit, the last row becomes a count that includes the slot it replaces: 30
        // slots in 22 rows give 21 lines and "9" more.
        const bool last = i == shown - 1 && shown < m_lines.size();
        // The time is cut to whole seconds: 4200 ms said 900 ms ago make 5100, shown as 5000.
        const QString text =
            last ? QStringLiteral("… e mais ") + QString::number(m_lines.size() - i) +
                       QStringLiteral(" portas em andamento")
                 : names[i].leftJustified(width) + QStringLiteral("  ") +
                       TerminalSafe(SlotStateText(m_lines[i].state)) + QStringLiteral(" (") +
                       Duration(double((m_lines[i].state.elapsedMs + m_lines[i].since.elapsed()) /
                                       1000 * 1000)) +
                       QLatin1Char(')');
        block += "\r\x1b[2K" + Encoded(CutToWidth(text, columns)) + '\n';
    }
    WriteOut(m_stream, block);
    m_drawn = shown;
}

} // namespace cli
