/*
 * Keeps a mutex-guarded table from device path to owning object, and wraps the serial port's open
 * and close around it. An open drops the old claim, resolves the name, checks the pin, takes the
 * claim and only then opens the device.
 */
#include "provisioning/portclaims.h"

#include <QFileInfo>

#include <cerrno>

namespace cli
{

bool PortClaims::claim(const QString &device, const void *owner)
{
    const QMutexLocker lock(&m_mutex);
    // emplace leaves an existing entry untouched, so the second test sees the current holder and a
    // repeated claim by it succeeds.
    const auto [it, added] = m_owners.emplace(device, owner);
    return added || it->second == owner;
}

void PortClaims::release(const QString &device, const void *owner)
{
    const QMutexLocker lock(&m_mutex);
    const auto it = m_owners.find(device);
    // A caller that isn't the holder changes nothing.
    if (it != m_owners.end() && it->second == owner)
        m_owners.erase(it);
}

ClaimedPort::ClaimedPort(std::shared_ptr<PortClaims> claims, QString pinnedDevice)
    : m_claims(std::move(claims)), m_pinned(std::move(pinnedDevice))
{
}

ClaimedPort::~ClaimedPort()
{
    // Closed before the claim goes, so that no one else opens the device
    // while this object still holds it.
    close();
    releaseClaim();
}

void ClaimedPort::releaseClaim()
{
    if (!m_claimed.isEmpty() && m_claims)
        m_claims->release(m_claimed, this);
    m_claimed.clear();
}

void ClaimedPort::open(const QString &name)
{
    close();
    releaseClaim();
    const QString canonical = QFileInfo(name).canonicalFilePath();
    // Links share one key: a link to /dev/ttyUSB0 claims "/dev/ttyUSB0". A name that doesn't
    // resolve is claimed as typed and skips the pin check.
    const QString device = canonical.isEmpty() ? name : canonical;
    if (!m_pinned.isEmpty() && !canonical.isEmpty() && device != m_pinned) {
        // The name leads to another device now: that one is another job's.
        setOpenFailureKind(OpenFailure::Kind::Missing);
        setError(ENOENT, QStringLiteral("o nome agora leva a outro dispositivo"));
        return;
    }
    if (m_claims && !m_claims->claim(device, this)) {
        setOpenFailureKind(OpenFailure::Kind::InUse);
        setError(EBUSY, QStringLiteral("o dispositivo já está aberto por outra porta desta "
                                       "execução"));
        return;
    }
    m_claimed = device;
    SerialPort::open(name);
    // A failed open must not keep the device from other ports.
    if (lastError() != 0)
        releaseClaim();
}

} // namespace cli
