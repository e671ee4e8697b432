#include "session/modemform.h"

namespace
{

using settings::Setting;

// Which field holds each number and text setting.
constexpr std::pair<Setting, ModemForm::Field> kFields[] = {
    {Setting::Server, ModemForm::Field::Server},
    {Setting::Port, ModemForm::Field::Port},
    {Setting::Idle, ModemForm::Field::Idle},
    {Setting::Signal, ModemForm::Field::Signal},
};

} // namespace

ModemForm::Field ModemForm::FieldOf(Setting setting)
{
    for (const auto &[s, field] : kFields)
        if (s == setting)
            return field;
    Q_UNREACHABLE();
}

Setting ModemForm::SettingOf(Field field)
{
    for (const auto &[setting, f] : kFields)
        if (f == field)
            return setting;
    Q_UNREACHABLE();
}

// Which control holds each choice, as its selected position.
struct ModemForm::ChoiceControl {
    Setting setting;
    int (ModemForm::*index)() const;
    void (ModemForm::*select)(int);
};

const ModemForm::ChoiceControl &ModemForm::choiceControl(Setting setting)
{
    static constexpr ChoiceControl kChoices[] = {
        {Setting::Dns, &ModemForm::DnsIndex, &ModemForm::SetDnsIndex},
        {Setting::Operator, &ModemForm::OperatorIndex, &ModemForm::SetOperatorIndex},
        {Setting::Confirmation, &ModemForm::confirmationIndex, &ModemForm::selectConfirmation},
    };
    for (const ChoiceControl &choice : kChoices)
        if (choice.setting == setting)
            return choice;
    Q_UNREACHABLE();
}

int ModemForm::ChoiceIndex(Setting setting) const
{
    return (this->*choiceControl(setting).index)();
}

void ModemForm::SelectChoice(Setting setting, int index)
{
    (this->*choiceControl(setting).select)(index);
}

// The confirmation's entries are "Desabilitado" then "Habilitado", the order
// of its two buttons.
int ModemForm::confirmationIndex() const
{
    const Confirmation choice = ConfirmationChoice();
    return choice == Confirmation::Disabled ? 0 : choice == Confirmation::Enabled ? 1 : -1;
}

void ModemForm::selectConfirmation(int index)
{
    // Neither button is unselected from here, as the buttons themselves
    // cannot be.
    if (index == 0)
        SetConfirmation(Confirmation::Disabled);
    else if (index == 1)
        SetConfirmation(Confirmation::Enabled);
}
