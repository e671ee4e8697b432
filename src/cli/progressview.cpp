#include "cli/progressview.h"

#include "cli/terminal.h"

namespace cli
{

namespace
{

const char *const kGreen = "\x1b[32m";
const char *const kRed = "\x1b[31m";
const char *const kReset = "\x1b[0m";

} // namespace

ProgressView::ProgressView(const QStringList &ports, std::FILE *stream)
    : m_ports(ports), m_stream(stream), m_live(IsTerminal(stream)), m_colour(UseColour(stream))
{
    for (const QString &port : ports)
        m_width = qMax(m_width, int(port.size()));
    for (int i = 0; i < ports.size(); ++i)
        m_lastPhase << QString();
    if (!m_live)
        return;
    // One line per port, below which the cursor waits.
    for (const QString &port : ports)
        std::fprintf(m_stream, "%s\n", Encoded(port).constData());
    std::fflush(m_stream);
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
    show(index, text, kRed);
}

void ProgressView::show(int index, const QString &text, const char *colour)
{
    const QByteArray port = Encoded(m_ports[index].leftJustified(m_width));
    const QByteArray body = Encoded(text);
    const bool paint = colour && m_colour;
    if (!m_live) {
        std::fprintf(m_stream, "%s  %s\n", port.constData(), body.constData());
        std::fflush(m_stream);
        return;
    }
    // Up to the port's line, rewrite it, and back down below the last one.
    const int up = int(m_ports.size()) - index;
    std::fprintf(m_stream, "\x1b[%dA\r\x1b[2K%s  %s%s%s\x1b[%dB\r", up, port.constData(),
                 paint ? colour : "", body.constData(), paint ? kReset : "", up);
    std::fflush(m_stream);
}

} // namespace cli
