#pragma once

// Who is talking to the modem now. Every conversation (a poll, the start-up
// link, a port change, a refresh, a read, a send, a reset) takes the port
// before its first word and gives it back after its last, closing steps
// included. Whoever finds it taken does not interleave: a poll skips its
// tick, an operator's request waits its turn and then runs whole.

#include <QtGlobal>

class PortOwner
{
public:
    enum class Operation { None, StartLink, PortChange, Refresh, Receive, Send, Reset, Poll };

    bool isFree() const { return m_holder == Operation::None; }

    // Takes the port for op; false when another conversation holds it.
    bool take(Operation op);
    // Gives the port back; only its holder can.
    void release(Operation op);

    // Holds the port for one scope.
    class Hold
    {
    public:
        Hold(PortOwner &owner, Operation op) : m_owner(owner), m_op(op) {}
        ~Hold() { m_owner.release(m_op); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        PortOwner &m_owner;
        Operation m_op;
    };

private:
    Operation m_holder = Operation::None;
};
