#pragma once

// The serial ports the operating system offers (the platform part).

#include <QString>
#include <QStringList>

// The system's serial ports as one comma text.
QString PlatformPortListing();

// ListSerialPorts(PlatformPortListing()): what the real program offers.
QStringList SystemSerialPorts();
