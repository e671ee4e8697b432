#pragma once

// Keeps the thread's event loop waking while a paced exchange runs, where
// the platform needs it. Windows' event dispatcher takes the ticks of
// millisecond timers from a helper thread as posted events, and now and
// then goes back to sleep with one of them still undelivered until some
// other message comes in (seen for over a second under Wine): a character
// or a reply count would then go out late. A timer that travels as a
// window message wakes it reliably, so one runs at a short interval while
// the exchange lasts. Elsewhere the timers wake the loop by themselves and
// this does nothing. Qt Core only.

#include <QTimer>

class DispatchWake
{
public:
    DispatchWake();

    void start();
    void stop();
    bool isActive() const;

private:
    QTimer m_timer;
};
