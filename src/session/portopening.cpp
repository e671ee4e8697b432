// Listing the ports and opening the selected one: at start-up, when the
// operator picks another entry, and when the operator refreshes the list.
// The open attempt itself is shared with the poll's reopen.

#include "session/modemsession.h"

#include <utility>

namespace
{

const QString kConnecting = QStringLiteral("Conectando a Porta ");

QString ErrorLine(const SerialPort &port)
{
    return QStringLiteral("Erro ") + QString::number(port.lastError()) + QStringLiteral(": ") +
           port.lastErrorText();
}

} // namespace

bool ModemSession::OpenAttempt(bool clearLogOnSuccess)
{
    // One port object at a time: the one being replaced closes as it is
    // released, so the device is free before it is opened again.
    m_serPort = m_portFactory();

    // The name is read now: the selection may have changed since the caller
    // started.
    const QString name = m_form.SelectedPortName();
    m_serPort->open(name);

    const bool refusedBefore = std::exchange(m_permissionRefused, false);
    if (m_serPort->lastError() <= 0) {
        if (clearLogOnSuccess)
            m_form.SetLogText(QString());
        m_serPort->applyLine(ModemLine);
        if (m_serPort->lastError() <= 0) {
            m_state.bPortOpen = true;
            return true;
        }
        // A line the device will not set to 115200 8N1 would only ever carry
        // garbage: the port is not counted as open, and the operator learns
        // why.
        m_form.SetLogText(ErrorLine(*m_serPort));
        m_serPort->close();
        m_state.bPortOpen = false;
        return false;
    }

    // Port names come from the system and may hold any character, so the
    // messages are joined piece by piece rather than through placeholders.
    // Any other failure (an empty name among them) leaves the status alone.
    switch (m_serPort->openFailureKind()) {
    case OpenFailure::Kind::Missing:
        m_form.SetStatusText(QStringLiteral("Porta ") + name + QStringLiteral(" não encontrada!"));
        break;
    case OpenFailure::Kind::InUse:
        m_form.SetStatusText(QStringLiteral("Porta ") + name + QStringLiteral(" em uso!"));
        break;
    case OpenFailure::Kind::Other:
        break;
    }
    m_form.SetLogText(ErrorLine(*m_serPort));
    m_permissionRefused = IsPermissionError(m_serPort->lastError());
    if (m_permissionRefused && !refusedBefore)
        m_form.AppendLog(PermissionHint());
    m_state.bPortOpen = false;
    return false;
}

void ModemSession::start()
{
    m_form.SetPortNames(m_listPorts ? m_listPorts() : QStringList());
    m_form.SetStatusText(kConnecting + m_form.SelectedPortName());

    // The start-up link comes before the first tick, so the port is free;
    // should that ever change, the link waits its turn like any request.
    if (!request(Operation::StartLink))
        return;
    enterMode(Mode::Opening);
    m_form.SetLogText(QString());
    const bool opened = OpenAttempt(false);
    // A failed open leaves bBusy set: the poll stands aside until the
    // operator picks a port or refreshes the list.
    enterMode(opened ? Mode::Idle : Mode::StandingAside);
    emit finished(Outcome::Of(Operation::StartLink,
                              opened ? Outcome::Result::Success : Outcome::Result::NotOpened));
}

void ModemSession::choosePort()
{
    switchControls(Moment::PortPicked);
    m_form.SetStatusText(kConnecting + m_form.SelectedPortName());

    // Whoever talks to the port now finishes first; this change then runs
    // again from the start.
    if (!request(Operation::PortChange))
        return;
    changePort();
}

void ModemSession::changePort()
{
    enterMode(Mode::ChangingPort);
    m_form.SetLogText(QString());
    if (m_serPort)
        m_serPort->close();
    switchControls(Moment::PortChanging);
    m_state.bPortOpen = false;

    const bool opened = OpenAttempt(false);
    // Either way bBusy is freed: after a failure the poll retries the port
    // from the next tick on.
    enterMode(Mode::Idle);
    emit finished(Outcome::Of(Operation::PortChange,
                              opened ? Outcome::Result::Success : Outcome::Result::NotOpened));
}

void ModemSession::refreshPorts()
{
    if (!request(Operation::Refresh))
        return;
    enterMode(Mode::ChangingPort);
    m_form.SetPortNames(m_listPorts ? m_listPorts() : QStringList());

    // The first entry is reopened even when it is the port already open.
    switchControls(Moment::PortPicked);
    m_form.SetStatusText(kConnecting + m_form.SelectedPortName());
    changePort();
}
