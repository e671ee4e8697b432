#pragma once

// The progress of each port on standard error. On a terminal every port has
// a line of its own that is rewritten in place ("enviando 3/7"); anywhere
// else each change of phase and each result is one plain line, so a log
// file stays readable.

#include <QList>
#include <QString>
#include <cstdio>

namespace cli
{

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

    QStringList m_ports;
    std::FILE *m_stream;
    bool m_live;
    bool m_colour;
    int m_width = 0;
    QStringList m_lastPhase;
};

} // namespace cli
