#include "session/memoryform.h"

#include "session/modemsession.h"

namespace
{

const QStringList kConfigControls = {
    QStringLiteral("rgDNS"),          QStringLiteral("edtPorta"),
    QStringLiteral("edtServidor"),    QStringLiteral("cbxOperadora"),
    QStringLiteral("rbDesabilitado"), QStringLiteral("rbHabilitado"),
    QStringLiteral("edtOcioso"),      QStringLiteral("edtSinal"),
    QStringLiteral("btnEnviarConf"),  QStringLiteral("btnResetar"),
    QStringLiteral("btnReceberConf")};

const QStringList kActionButtons = {QStringLiteral("btnEnviarConf"), QStringLiteral("btnResetar"),
                                    QStringLiteral("btnReceberConf"),
                                    QStringLiteral("btnAtualizar")};

QString ControlName(ModemForm::Control control)
{
    switch (control) {
    case ModemForm::Control::RefreshButton:
        return QStringLiteral("btnAtualizar");
    case ModemForm::Control::PortList:
        return QStringLiteral("cbxPortas");
    case ModemForm::Control::ReceiveButton:
        return QStringLiteral("btnReceberConf");
    }
    return {};
}

} // namespace

MemoryForm::MemoryForm() : m_log{QStringLiteral("Inicializando...")}
{
    // As a window starts: every control on.
    setEnabled(kConfigControls, true);
    setEnabled(kActionButtons, true);
    m_enabled.insert(QStringLiteral("cbxPortas"), true);
}

void MemoryForm::AppendLog(const QString &line)
{
    m_log.append(line);
}

void MemoryForm::SetFieldMessage(FieldMessage label, const QString &text)
{
    m_messages.insert(label, text);
}

void MemoryForm::SetConfigControlsEnabled(bool enabled)
{
    setEnabled(kConfigControls, enabled);
}

void MemoryForm::SetActionButtonsEnabled(bool enabled)
{
    setEnabled(kActionButtons, enabled);
}

void MemoryForm::SetControlEnabled(Control control, bool enabled)
{
    m_enabled.insert(ControlName(control), enabled);
}

bool MemoryForm::isEnabled(const QString &controlName) const
{
    return m_enabled.value(controlName, false);
}

void MemoryForm::setEnabled(const QStringList &names, bool enabled)
{
    for (const QString &name : names)
        m_enabled.insert(name, enabled);
}

void MemoryForm::SetPortNames(const QStringList &names)
{
    m_ports = names;
    m_selectedPort = names.isEmpty() ? -1 : 0;
}

QString MemoryForm::SelectedPortName() const
{
    return m_ports.value(m_selectedPort);
}

void MemoryForm::SetDnsIndex(int index)
{
    if (index == m_dnsIndex)
        return;
    m_dnsIndex = index;
    if (m_session)
        m_session->rgDNSClick();
}

void MemoryForm::SetFieldText(Field field, const QString &text)
{
    if (m_fields.value(field) == text)
        return;
    m_fields.insert(field, text);
    if (!m_session)
        return;
    // The change check runs nested inside the write, as a control's does.
    switch (field) {
    case Field::Port:
        m_session->edtPortaChange();
        break;
    case Field::Idle:
        m_session->edtOciosoChange();
        break;
    case Field::Signal:
        m_session->edtSinalChange();
        break;
    case Field::Server:
        break;
    }
}
