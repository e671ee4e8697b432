#include "link/dispatchwake.h"

namespace
{

// Longer than the 20 ms up to which the Windows dispatcher uses its helper
// thread's timers even for a coarse timer; short enough that a late tick
// costs little.
constexpr int kWakeMs = 25;

} // namespace

DispatchWake::DispatchWake()
{
    m_timer.setInterval(kWakeMs);
    m_timer.setTimerType(Qt::CoarseTimer);
}

#ifdef Q_OS_WIN

void DispatchWake::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void DispatchWake::stop()
{
    m_timer.stop();
}

#else

void DispatchWake::start() {}

void DispatchWake::stop() {}

#endif

bool DispatchWake::isActive() const
{
    return m_timer.isActive();
}
