#pragma once

// One conversation per device, whatever the paths to it: every port object
// of a run claims the device it opens, and an open of a device another port
// object of the same run holds fails as "in use". A bench's job is also
// pinned to the device it was started for: a name that now leads to another
// device (a link pointed at the next modem) is not followed by the old
// job's session, whose reopen would otherwise talk to the next modem beside
// that modem's own job.

#include "link/serialport.h"

#include <QMutex>
#include <QString>
#include <map>
#include <memory>

namespace cli
{

class PortClaims
{
public:
    // True when owner now holds device (or already did).
    bool claim(const QString &device, const void *owner);
    void release(const QString &device, const void *owner);

private:
    QMutex m_mutex;
    std::map<QString, const void *> m_owners;
};

class ClaimedPort : public SerialPort
{
public:
    // pinnedDevice: the only device this port may open (its canonical path);
    // empty for any.
    ClaimedPort(std::shared_ptr<PortClaims> claims, QString pinnedDevice);
    ~ClaimedPort() override;

    void open(const QString &name) override;

private:
    void releaseClaim();

    std::shared_ptr<PortClaims> m_claims;
    QString m_pinned;
    QString m_claimed;
};

} // namespace cli
