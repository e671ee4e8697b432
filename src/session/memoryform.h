#pragma once

// A ModemForm held in plain values: for the command-line tool, which shows
// no window, and for the tests of the session. Writing a setting runs the
// attached session's checks exactly as the window's controls do.

#include "session/modemform.h"

#include <QMap>
#include <QString>
#include <QStringList>

class ModemSession;

class MemoryForm : public ModemForm
{
public:
    MemoryForm();

    // The session whose checks the settings' writes run.
    void attach(ModemSession *session) { m_session = session; }

    // --- ModemForm ---
    void AppendLog(const QString &line) override;
    void SetStatusText(const QString &text) override { m_status = text; }
    void SetLogText(const QString &text) override { m_logText = text; }
    void SetLogColor(LogColor color) override { m_logColor = color; }
    void SetFieldMessage(FieldMessage label, const QString &text) override;
    void SetConfigControlsEnabled(bool enabled) override;
    void SetActionButtonsEnabled(bool enabled) override;
    void SetControlEnabled(Control control, bool enabled) override;
    void SetPortNames(const QStringList &names) override;
    QString SelectedPortName() const override;
    int DnsIndex() const override { return m_dnsIndex; }
    void SetDnsIndex(int index) override;
    QString FieldText(Field field) const override { return m_fields.value(field); }
    void SetFieldText(Field field, const QString &text) override;
    void PlaceCaretAtEnd(Field) override {}
    int OperatorIndex() const override { return m_operatorIndex; }
    void SetOperatorIndex(int index) override { m_operatorIndex = index; }
    Confirmation ConfirmationChoice() const override { return m_confirmation; }
    void SetConfirmation(Confirmation choice) override { m_confirmation = choice; }

    // --- What it shows ---
    // The command log, one entry a line, "Inicializando..." first.
    const QStringList &logLines() const { return m_log; }
    QString statusText() const { return m_status; }
    QString logText() const { return m_logText; }
    LogColor logColor() const { return m_logColor; }
    QString fieldMessage(FieldMessage label) const { return m_messages.value(label); }
    bool isEnabled(Control control) const { return m_enabled.value(control, false); }
    QStringList portNames() const { return m_ports; }
    void selectPort(int index) { m_selectedPort = index; }

private:
    template <std::size_t N> void setEnabled(const std::array<Control, N> &controls, bool enabled);

    ModemSession *m_session = nullptr;
    QStringList m_log;
    QString m_status;
    QString m_logText;
    LogColor m_logColor = LogColor::Red;
    QMap<FieldMessage, QString> m_messages;
    QMap<Control, bool> m_enabled;
    QStringList m_ports;
    int m_selectedPort = -1;
    int m_dnsIndex = 0;
    QMap<Field, QString> m_fields;
    int m_operatorIndex = -1;
    Confirmation m_confirmation = Confirmation::None;
};
