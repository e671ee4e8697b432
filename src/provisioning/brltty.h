#pragma once

// The braille display daemon brltty claims some USB serial adapters (their
// chips are also used in braille displays) a moment after they are plugged
// in, and the port vanishes. Advice to remove it is given only where that can
// have happened.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace cli
{

// How soon after the device appeared brltty takes it: a second or two.
constexpr qint64 kBrlttyGrabMs = 5000;

// True when brltty can be what took the port: it is installed, the device
// had appeared at most kBrlttyGrabMs before it was found gone, and nothing
// ever answered on it (a modem that talked was not brltty's).
bool BrlttyMayHaveTakenIt(bool brlttyInstalled, std::optional<qint64> appearedMs, qint64 goneMs,
                          bool anythingHeard);

// Whether brltty is installed here: its program or its udev rules are
// present. Never on Windows.
bool BrlttyInstalled();

// When the device node at path appeared (its status change time, which udev
// sets as it makes the node), in milliseconds since the epoch; nothing when
// there is no such node or the system does not tell.
std::optional<qint64> DeviceAppearedMs(const QString &path);

} // namespace cli
