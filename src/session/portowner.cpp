/*
 * Lets one operation hold the port at a time; a second take() fails at once, even for the holder.
 */
#include "session/portowner.h"

bool PortOwner::take(Operation op)
{
    if (m_holder != Operation::None)
        return false;
    m_holder = op;
    return true;
}

void PortOwner::release(Operation op)
{
    Q_ASSERT_X(m_holder == op, "PortOwner::release", "released by a conversation not holding it");
    if (m_holder == op)
        m_holder = Operation::None;
}
