#pragma once

// The configuration field checks: what runs while the operator types into a
// field (the change checks) and when a field loses the focus (the exit
// checks), and what the send asks before a field's command goes out. They
// work on the form alone and leave their verdicts in the session's validity
// flags; the operator list, left with nothing chosen, is given its stand-in
// the way a read shows a value (showValue).

#include "rules/settings.h"
#include "session/modemform.h"

#include <QString>
#include <functional>

class FieldChecks
{
public:
    // The flags the checks leave, under the names the session keeps them by.
    struct Validity {
        bool *bServerValid;
        bool *bIdleValid;
        bool *bSignalValid;
    };
    // Writes a value in the modem's form into its setting, running the
    // checks an operator's edit would; false when the form cannot hold it.
    using ShowValue = std::function<bool(settings::Setting, const QString &)>;

    FieldChecks(ModemForm &form, Validity validity, ShowValue showValue);

    // A setting's field changed (its text, or the DNS choice): the check
    // that runs as the operator types, if the setting has one.
    void edited(settings::Setting setting);
    // The operator left a setting's field: its exit check, if it has one.
    void left(settings::Setting setting);
    // The check the send runs before the setting's command, if its row
    // names one; true when the value may go out.
    bool passesBeforeSend(settings::Setting setting);
    // The verdict the last check left on the setting; true for a setting
    // whose checks leave none.
    bool isValid(settings::Setting setting) const;

private:
    // Each setting's checks: the one that runs as its field changes (the
    // server and the choices other than DNS are judged only when left), the
    // one that runs as it is left (the DNS and confirmation choices have
    // none), the one the send runs before writing it, and the flag that one
    // leaves; null where there is none.
    struct Row {
        settings::Setting setting;
        void (FieldChecks::*change)();
        void (FieldChecks::*exit)();
        void (FieldChecks::*beforeSend)();
        bool *Validity::*valid;
    };
    static const Row &rowOf(settings::Setting setting);

    void rgDNSClick();
    void edtServidorExit();
    void checkServerToSend();
    void edtPortaChange();
    void edtPortaExit();
    void cbxOperadoraExit();
    void edtOciosoChange();
    void edtOciosoExit();
    void edtSinalChange();
    void edtSinalExit();
    struct TwoDigitField;
    void checkTwoDigitFieldOnExit(const TwoDigitField &f);
    void recoverFromInvalidCharacter(ModemForm::Field field, ModemForm::FieldMessage label);

    ModemForm &m_form;
    Validity m_validity;
    ShowValue m_showValue;
};
