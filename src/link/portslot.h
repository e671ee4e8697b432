#pragma once

// Where a port sits on the computer, as the system names the place (the
// platform part): on Linux the /dev/serial/by-path link udev gives the USB
// socket or the bus position, which stays with the socket whichever
// adapter is plugged into it. None on Windows, nor on a pseudo-terminal.

#include <QString>

// The link under directory that leads to the same device as port (a device
// or a link to one); empty when there is none, or where the system names no
// such place.
QString PhysicalSlot(const QString &port,
                     const QString &directory = QStringLiteral("/dev/serial/by-path"));
