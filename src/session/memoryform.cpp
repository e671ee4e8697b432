/*
 * Keeps the form's log, labels, control states and values in plain members instead of a window. A
 * changed field text or DNS index is stored first, then reported to the session if one is set,
 * whose checks may write back into the form.
 */
#include "session/memoryform.h"

#include "session/modemsession.h"

MemoryForm::MemoryForm() : m_log{QStringLiteral("Inicializando...")}
{
    // As a window starts: every control on.
    for (Control control : SwitchedControls)
        m_enabled.insert(control, true);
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
    setEnabled(ConfigControls, enabled);
}

void MemoryForm::SetActionButtonsEnabled(bool enabled)
{
    setEnabled(ActionButtons, enabled);
}

void MemoryForm::SetControlEnabled(Control control, bool enabled)
{
    m_enabled.insert(control, enabled);
}

template <std::size_t N>
void MemoryForm::setEnabled(const std::array<Control, N> &controls, bool enabled)
{
    for (Control control : controls)
        m_enabled.insert(control, enabled);
}

void MemoryForm::SetPortNames(const QStringList &names)
{
    m_ports = names;
    // With no ports the selection is -1, for which SelectedPortName gives an empty string.
    m_selectedPort = names.isEmpty() ? -1 : 0;
}

QString MemoryForm::SelectedPortName() const
{
    return m_ports.value(m_selectedPort);
}

void MemoryForm::SetDnsIndex(int index)
{
    // Selecting the same index again does not rerun the server check.
    if (index == m_dnsIndex)
        return;
    m_dnsIndex = index;
    if (m_session)
        m_session->fieldEdited(settings::Setting::Dns);
}

void MemoryForm::SetFieldText(Field field, const QString &text)
{
    if (m_fields.value(field) == text)
        return;
    // Stored before the check reads it: "12a" in the idle field is cut to "12" by a nested call,
    // which then converts.
    m_fields.insert(field, text);
    if (!m_session)
        return;
    // The change check runs nested inside the write, as a control's does.
    m_session->fieldEdited(SettingOf(field));
}
