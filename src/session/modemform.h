#pragma once

// What a modem session shows and reads: the message areas, the enable
// groups, the port list and the seven settings. The window implements it
// with its widgets; the command-line tool and the tests with plain values
// (MemoryForm).
//
// Writing a setting behaves as an operator's edit does: writing a different
// text into the port, idle or signal field runs that field's change check at
// once, nested inside the write, and changing the DNS choice runs its click
// check. Writing the value a setting already has runs nothing; selecting an
// operator or a confirmation choice runs nothing either.

#include "rules/settings.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>

class ModemForm
{
public:
    enum class LogColor { Red, Blue };
    // The labels beside the fields: lblError (server), lblErrPorta,
    // lblErrOcioso, lblErrSinal.
    enum class FieldMessage { Server, Port, Idle, Signal };
    // The edits: edtServidor, edtPorta, edtOcioso, edtSinal.
    enum class Field { Server, Port, Idle, Signal };
    // rbHabilitado, rbDesabilitado, or neither selected.
    enum class Confirmation { None, Enabled, Disabled };
    // Every control the session switches on and off: the DNS choice, the
    // port, server and operator fields, the two confirmation choices, the
    // idle and signal fields, the Send, Reset, Receive and Refresh buttons,
    // and the port list.
    enum class Control {
        Dns,
        Port,
        Server,
        Operator,
        ConfirmDisabled,
        ConfirmEnabled,
        Idle,
        Signal,
        Send,
        Reset,
        Receive,
        Refresh,
        PortList,
    };

    // The enable groups, in the order they are switched.
    static constexpr std::array<Control, 11> ConfigControls{Control::Dns,
                                                            Control::Port,
                                                            Control::Server,
                                                            Control::Operator,
                                                            Control::ConfirmDisabled,
                                                            Control::ConfirmEnabled,
                                                            Control::Idle,
                                                            Control::Signal,
                                                            Control::Send,
                                                            Control::Reset,
                                                            Control::Receive};
    static constexpr std::array<Control, 4> ActionButtons{Control::Send, Control::Reset,
                                                          Control::Receive, Control::Refresh};
    // Every control the session switches, each once: the configuration
    // group, then Refresh and the port list.
    static constexpr std::array<Control, 13> SwitchedControls = [] {
        std::array<Control, 13> all{};
        std::copy(ConfigControls.begin(), ConfigControls.end(), all.begin());
        all[ConfigControls.size()] = Control::Refresh;
        all[ConfigControls.size() + 1] = Control::PortList;
        return all;
    }();

    virtual ~ModemForm() = default;

    // memoComandos: one new last line; lines are never changed or removed.
    virtual void AppendLog(const QString &line) = 0;
    // lblStatus
    virtual void SetStatusText(const QString &text) = 0;
    // lblLog: the text keeps whatever colour the label has.
    virtual void SetLogText(const QString &text) = 0;
    virtual void SetLogColor(LogColor color) = 0;
    virtual void SetFieldMessage(FieldMessage label, const QString &text) = 0;

    // The controls of ConfigControls.
    virtual void SetConfigControlsEnabled(bool enabled) = 0;
    // The buttons of ActionButtons.
    virtual void SetActionButtonsEnabled(bool enabled) = 0;
    virtual void SetControlEnabled(Control control, bool enabled) = 0;

    // cbxPortas: the entries replaced, the first one selected (running
    // nothing); the selected name is empty when there is none.
    virtual void SetPortNames(const QStringList &names) = 0;
    virtual QString SelectedPortName() const = 0;

    // rgDNS: 0 "Desativado", 1 "Ativado".
    virtual int DnsIndex() const = 0;
    virtual void SetDnsIndex(int index) = 0;
    virtual QString FieldText(Field field) const = 0;
    virtual void SetFieldText(Field field, const QString &text) = 0;
    // Where the operator goes on typing after a character was taken away.
    virtual void PlaceCaretAtEnd(Field field) = 0;
    // cbxOperadora: -1 when nothing is selected.
    virtual int OperatorIndex() const = 0;
    virtual void SetOperatorIndex(int index) = 0;
    virtual Confirmation ConfirmationChoice() const = 0;
    virtual void SetConfirmation(Confirmation choice) = 0;

    // --- Each setting where the form keeps it ---
    // The field of a number or text setting, and the setting a field holds.
    static Field FieldOf(settings::Setting setting);
    static settings::Setting SettingOf(Field field);
    // A choice's selected entry, by its position among the setting's
    // entries; -1 for none. Selecting runs what the control's own change
    // would (the DNS choice's check).
    int ChoiceIndex(settings::Setting setting) const;
    void SelectChoice(settings::Setting setting, int index);

private:
    struct ChoiceControl;
    static const ChoiceControl &choiceControl(settings::Setting setting);
    int confirmationIndex() const;
    void selectConfirmation(int index);
};
