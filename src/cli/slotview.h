#pragma once

// watch's slots on standard error. On a terminal every slot whose modem is
// being worked has a line of its own at the bottom, rewritten in place as
// its job goes on ("lendo 3/7", the time since the modem was put in); the
// lines that stay (verdicts, modems taken out, diagnostics) are written
// above them. Anywhere else a slot's line is written once each time its
// state changes class ("lendo", "gravando", "conferindo"), not at every
// step, so that a log stays readable; the verdicts keep their own lines on
// standard output, as before.

#include "station/slotstate.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdio>
#include <functional>

namespace cli
{

class SlotView
{
public:
    explicit SlotView(std::FILE *stream = stderr);

    // Writes a line that stays (write writes it, to either stream), above the
    // slots' lines.
    void above(const std::function<void()> &write);
    void update(const SlotState &state);
    // The times on the slots' lines move on (a terminal only).
    void tick();

private:
    struct Line {
        QString identity;
        QString port;
        SlotState state;
        // Since the state was said.
        QElapsedTimer since;
    };

    void erase();
    void draw();

    std::FILE *m_stream;
    bool m_live;
    // The slots being worked, in the order their modems came.
    QList<Line> m_lines;
    // How many lines were drawn below the last line that stays.
    int m_drawn = 0;
};

} // namespace cli
