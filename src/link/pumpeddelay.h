#pragma once

// The pumped wait: the calling thread keeps handling its events while it
// waits, so a window stays responsive and a session's own timers and port
// notifications keep running. Qt Core only.

#include <QtGlobal>

// Waits ms milliseconds, dispatching the calling thread's events as they
// arrive: the thread sleeps in its event loop until the next event or the
// end of the wait, whichever comes first. 0 or less returns at once and
// dispatches nothing. A request to quit taken during the wait is only
// recorded; it takes effect back in the main loop. A thread without an event
// loop simply sleeps.
void PumpedDelay(qint32 ms);
