#include "session/modemform.h"

#include <optional>

namespace
{

using settings::Setting;

// Which field holds each number and text setting; none for a choice.
struct FieldRow {
    Setting setting;
    std::optional<ModemForm::Field> field;
};
constexpr FieldRow kFields[] = {
    {Setting::Dns, std::nullopt},
    {Setting::Server, ModemForm::Field::Server},
    {Setting::Port, ModemForm::Field::Port},
    {Setting::Operator, std::nullopt},
    {Setting::Confirmation, std::nullopt},
    {Setting::Idle, ModemForm::Field::Idle},
    {Setting::Signal, ModemForm::Field::Signal},
};
static_assert(settings::OneRowEach(kFields));

} // namespace

ModemForm::Field ModemForm::FieldOf(Setting setting)
{
    const std::optional<Field> field = kFields[settings::IndexOf(setting)].field;
    Q_ASSERT_X(field, "ModemForm::FieldOf", "a choice has no field");
    return *field;
}

Setting ModemForm::SettingOf(Field field)
{
    for (const FieldRow &row : kFields)
        if (row.field == field)
            return row.setting;
    // Every field is some setting's (the table above names all four).
    Q_UNREACHABLE();
}

// Which control holds each choice, as its selected position; none for a
// number or a text.
struct ModemForm::ChoiceControl {
    Setting setting;
    int (ModemForm::*index)() const;
    void (ModemForm::*select)(int);
};

const ModemForm::ChoiceControl &ModemForm::choiceControl(Setting setting)
{
    static constexpr ChoiceControl kChoices[] = {
        {Setting::Dns, &ModemForm::DnsIndex, &ModemForm::SetDnsIndex},
        {Setting::Server, nullptr, nullptr},
        {Setting::Port, nullptr, nullptr},
        {Setting::Operator, &ModemForm::OperatorIndex, &ModemForm::SetOperatorIndex},
        {Setting::Confirmation, &ModemForm::confirmationIndex, &ModemForm::selectConfirmation},
        {Setting::Idle, nullptr, nullptr},
        {Setting::Signal, nullptr, nullptr},
    };
    static_assert(settings::OneRowEach(kChoices));
    const ChoiceControl &choice = kChoices[settings::IndexOf(setting)];
    Q_ASSERT_X(choice.index, "ModemForm::choiceControl", "a number or a text is no choice");
    return choice;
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
