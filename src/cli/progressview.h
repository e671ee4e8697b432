#pragma once

// The progress of each port on standard error. On a terminal every port has
// a line of its own that is rewritten in place ("enviando 3/7"); anywhere
// else each change of phase and each result is one plain line, so a log
// file stays readable.
//
// A line on the terminal never wraps: a wrapped line would throw off the
// cursor movements that find each port's line, and the rewrite would leave
// fragments and swallow other lines. Each line is cut to the terminal's
// width, asked anew at every rewrite so that a resized window is followed,
// and names the port by the shortest name that tells it from the others.
// Once the width has changed, the terminal may have rewrapped the lines
// already drawn, and the cursor can no longer find them: the lines are
// drawn afresh below.

#include <QList>
#include <QString>
#include <cstdio>

namespace cli
{

// The ports' names as shown on their progress lines: the last part of each
// path, with as many folders before it as it takes to tell the ports apart.
// When the longest is over budget characters, the part all of them share at
// the start and at the end is left out ("…A1234…"), and whatever is still
// too long is cut, with "…" where it was cut. budget 0: no limit.
QStringList ShortPortNames(const QStringList &ports, int budget = 0);

// text cut to at most columns characters, the last one then "…".
QString CutToWidth(const QString &text, int columns);

class ProgressView
{
public:
    // The ports in the order of their lines.
    ProgressView(const QStringList &ports, std::FILE *stream = stderr);

    void update(int index, const QString &phase, int step, int steps);
    void succeeded(int index, const QString &text);
    void failed(int index, const QString &text);

private:
    void show(int index, const QString &text, const char *colour);
    void drawAll();
    // The port's line as it fits the terminal now.
    QString liveLine(int index, const QString &text) const;

    QStringList m_ports;
    std::FILE *m_stream;
    bool m_live;
    bool m_colour;
    int m_width = 0;
    QStringList m_lastPhase;
    // What each port's line shows now, and in which colour, for a redraw.
    QStringList m_texts;
    QList<const char *> m_colours;
    // The terminal's width when the lines were last drawn.
    int m_columns = 0;
};

} // namespace cli
