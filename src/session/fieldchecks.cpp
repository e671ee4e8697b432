// The program's own writes into the fields run the same checks, so
// a value read from the modem or restored by the factory reset is checked
// exactly as if the operator had typed it. None of them opens a dialog: a
// refused value is reported in the label beside its field.

#include "rules/fieldrules.h"
#include "rules/numbers.h"
#include "rules/settings.h"
#include "session/fieldchecks.h"

#include "rules/characters.h"

namespace
{

using Field = ModemForm::Field;
using FieldMessage = ModemForm::FieldMessage;

const QString kInvalidCharacter = QStringLiteral("Caracter Inválido!");
const QString kBadAddress = QStringLiteral("Formato de IP inválido!");
const QString kNoAddress = QStringLiteral("0.0.0.0");

} // namespace

FieldChecks::FieldChecks(ModemForm &form, Validity validity, ShowValue showValue)
    : m_form(form), m_validity(validity), m_showValue(std::move(showValue))
{
}

const FieldChecks::Row &FieldChecks::rowOf(settings::Setting setting)
{
    using settings::Setting;
    using F = FieldChecks;
    static constexpr Row kRows[] = {
        {Setting::Dns, &F::rgDNSClick, nullptr, nullptr, nullptr},
        {Setting::Server, nullptr, &F::edtServidorExit, &F::checkServerToSend,
         &Validity::bServerValid},
        {Setting::Port, &F::edtPortaChange, &F::edtPortaExit, nullptr, nullptr},
        {Setting::Operator, nullptr, &F::cbxOperadoraExit, nullptr, nullptr},
        {Setting::Confirmation, nullptr, nullptr, nullptr, nullptr},
        {Setting::Idle, &F::edtOciosoChange, &F::edtOciosoExit, &F::edtOciosoExit,
         &Validity::bIdleValid},
        {Setting::Signal, &F::edtSinalChange, &F::edtSinalExit, &F::edtSinalExit,
         &Validity::bSignalValid},
    };
    static_assert(settings::OneRowEach(kRows));
    return kRows[settings::IndexOf(setting)];
}

void FieldChecks::edited(settings::Setting setting)
{
    if (const auto check = rowOf(setting).change)
        (this->*check)();
}

void FieldChecks::left(settings::Setting setting)
{
    if (const auto check = rowOf(setting).exit)
        (this->*check)();
}

bool FieldChecks::passesBeforeSend(settings::Setting setting)
{
    if (settings::Define(setting).sendCheck == settings::SendCheck::None)
        return true;
    const Row &row = rowOf(setting);
    (this->*row.beforeSend)();
    return isValid(setting);
}

bool FieldChecks::isValid(settings::Setting setting) const
{
    const auto flag = rowOf(setting).valid;
    return !flag || *(m_validity.*flag);
}

// What tells the idle-check field apart from the signal field: both hold a
// two-digit number in a range and share one exit check.
struct FieldChecks::TwoDigitField {
    Field field;
    bool *valid;
    FieldMessage label;
    // Where its range and the message for a number outside it come from.
    settings::Setting setting;
    void (FieldChecks::*exitHandler)();
};

// A field text loses a character from its end with each failed conversion:
// the write back runs the change check again, which repeats the removal
// until what is left converts or nothing is left. The operator keeps typing
// where the text now ends.
void FieldChecks::recoverFromInvalidCharacter(Field field, FieldMessage label)
{
    m_form.SetFieldMessage(label, kInvalidCharacter);
    QString shortened = m_form.FieldText(field);
    shortened.chop(1);
    m_form.SetFieldText(field, shortened);
    m_form.PlaceCaretAtEnd(field);
}

void FieldChecks::checkTwoDigitFieldOnExit(const TwoDigitField &f)
{
    // Every run decides afresh; only a value in range makes the field valid.
    *f.valid = false;
    const settings::Definition &definition = settings::Define(f.setting);

    const QString text = m_form.FieldText(f.field);
    if (text.isEmpty()) {
        // The default is filled in but not yet judged: the next exit check
        // (the send sequence runs one) accepts it.
        m_form.SetFieldText(f.field, QString::fromUtf16(definition.emptied));
        return;
    }

    const std::optional<qint32> number = StrToIntStrict(text);
    if (!number) {
        recoverFromInvalidCharacter(f.field, f.label);
        // Each repetition has a shorter text; an emptied field ends with
        // the default, so this always comes to an end.
        (this->*f.exitHandler)();
        return;
    }

    if (!definition.range->holds(*number)) {
        m_form.SetFieldMessage(f.label, settings::OutOfRangeMessage(f.setting));
        return;
    }

    m_form.SetFieldMessage(f.label, QString());
    m_form.SetFieldText(f.field, fields::InDigits(*number, definition.width));
    *f.valid = true;
}

void FieldChecks::rgDNSClick()
{
    // Turning DNS off makes the server text an address again, so it is
    // checked as one at once; turning it on accepts any host name.
    edtServidorExit();
}

void FieldChecks::edtServidorExit()
{
    const QString text = m_form.FieldText(Field::Server);
    if (text.isEmpty()) {
        m_form.SetFieldText(Field::Server, kNoAddress);
        return;
    }

    QString copy = text;
    copy.remove(QChar(' '));

    if (m_form.DnsIndex() != 0) {
        // The modem resolves the name itself: the text goes as it stands.
        *m_validity.bServerValid = true;
        return;
    }

    const fields::ServerVerdict verdict = fields::CheckServerAddress(copy);
    switch (verdict.kind) {
    case fields::ServerVerdict::Kind::HasLetter:
        // A host name is no address while DNS is off; it is replaced, not
        // reported, and the last verdict on the field stands.
        m_form.SetFieldText(Field::Server, kNoAddress);
        break;
    case fields::ServerVerdict::Kind::Accepted:
        m_form.SetFieldMessage(FieldMessage::Server, QString());
        m_form.SetFieldText(Field::Server, verdict.normalized);
        *m_validity.bServerValid = true;
        break;
    case fields::ServerVerdict::Kind::BadFormat:
        m_form.SetFieldMessage(FieldMessage::Server, kBadAddress);
        *m_validity.bServerValid = false;
        break;
    }
}

void FieldChecks::edtPortaChange()
{
    const QString text = m_form.FieldText(Field::Port);
    if (text.isEmpty())
        return;
    if (StrToIntStrict(text))
        m_form.SetFieldMessage(FieldMessage::Port, QString());
    else
        recoverFromInvalidCharacter(Field::Port, FieldMessage::Port);
}

void FieldChecks::edtOciosoChange()
{
    const QString text = m_form.FieldText(Field::Idle);
    if (text.isEmpty())
        return;
    // A number is left alone while typing; its range is judged on exit.
    if (!StrToIntStrict(text))
        recoverFromInvalidCharacter(Field::Idle, FieldMessage::Idle);
}

void FieldChecks::edtSinalChange()
{
    const QString text = m_form.FieldText(Field::Signal);
    if (text.isEmpty())
        return;
    if (!StrToIntStrict(text))
        recoverFromInvalidCharacter(Field::Signal, FieldMessage::Signal);
}

void FieldChecks::edtOciosoExit()
{
    checkTwoDigitFieldOnExit({Field::Idle, m_validity.bIdleValid, FieldMessage::Idle,
                              settings::Setting::Idle, &FieldChecks::edtOciosoExit});
}

void FieldChecks::edtSinalExit()
{
    checkTwoDigitFieldOnExit({Field::Signal, m_validity.bSignalValid, FieldMessage::Signal,
                              settings::Setting::Signal, &FieldChecks::edtSinalExit});
}

void FieldChecks::edtPortaExit()
{
    const settings::Definition &definition = settings::Define(settings::Setting::Port);
    const QString text = m_form.FieldText(Field::Port);
    if (text.isEmpty()) {
        m_form.SetFieldText(Field::Port, QString::fromUtf16(definition.emptied));
        return;
    }

    const std::optional<qint32> converted = StrToIntStrict(text);
    if (!converted) {
        recoverFromInvalidCharacter(Field::Port, FieldMessage::Port);
        edtPortaExit();
        return;
    }

    // Anything beyond a TCP port's range is pulled back to the nearest end
    // rather than refused.
    const settings::Range range = *definition.range;
    const qint32 number = qBound(range.lowest, *converted, range.highest);

    m_form.SetFieldMessage(FieldMessage::Port, QString());
    m_form.SetFieldText(Field::Port, fields::InDigits(number, definition.width));
}

void FieldChecks::cbxOperadoraExit()
{
    // The modem needs an operator: one stands in when none was chosen.
    if (m_form.OperatorIndex() < 0)
        m_showValue(settings::Setting::Operator,
                    QString::fromUtf16(settings::Define(settings::Setting::Operator).emptied));
}

// Only a text the server check accepts goes out, and never one holding a
// control character.
void FieldChecks::checkServerToSend()
{
    edtServidorExit();
    if (*m_validity.bServerValid &&
        chars::HoldsControlCharacter(m_form.FieldText(ModemForm::Field::Server)))
        *m_validity.bServerValid = false;
}
