// The configuration field checks: what runs while the operator types into a
// field (the change checks) and when a field loses the focus (the exit
// checks). The program's own writes into the fields run the same checks, so
// a value read from the modem or restored by the factory reset is checked
// exactly as if the operator had typed it. None of them opens a dialog: a
// refused value is reported in the label beside its field.

#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "protocol/fieldrules.h"
#include "talmorfunctions/talmorfunctions.h"

#include <QComboBox>
#include <QLabel>

namespace
{

const QString kInvalidCharacter = QStringLiteral("Caracter Inválido!");
const QString kBadAddress = QStringLiteral("Formato de IP inválido!");
const QString kNoAddress = QStringLiteral("0.0.0.0");

// A field text removes a character from its end with each failed
// conversion: the write back runs the change check again, which repeats the
// removal until what is left converts or nothing is left. The operator keeps
// typing where the text now ends.
void RecoverFromInvalidCharacter(TfrmCorvella &window, FieldEdit *field, QLabel *label)
{
    window.SetLabelText(label, kInvalidCharacter);
    QString shortened = field->text();
    shortened.chop(1);
    field->setText(shortened);
    field->setCursorPosition(field->text().length());
}

// What tells the idle-check field apart from the signal field: both hold a
// two-digit number in a range and share one exit check.
struct TwoDigitField {
    FieldEdit *field;
    bool &valid;
    QLabel *label;
    qint32 lowest;
    qint32 highest;
    QString rangeMessage;
    void (TfrmCorvella::*exitHandler)(QObject *);
};

void CheckTwoDigitFieldOnExit(TfrmCorvella &window, const TwoDigitField &f, QObject *Sender)
{
    // Every run decides afresh; only a value in range makes the field valid.
    f.valid = false;

    if (f.field->text().isEmpty()) {
        // The default is filled in but not yet judged: the next exit check
        // (the send sequence runs one) accepts it.
        f.field->setText(QStringLiteral("05"));
        return;
    }

    const std::optional<qint32> number = StrToIntStrict(f.field->text());
    if (!number) {
        RecoverFromInvalidCharacter(window, f.field, f.label);
        // Each repetition has a shorter text; an emptied field ends with
        // the default, so this always comes to an end.
        (window.*f.exitHandler)(Sender);
        return;
    }

    if (*number < f.lowest || *number > f.highest) {
        window.SetLabelText(f.label, f.rangeMessage);
        return;
    }

    window.SetLabelText(f.label, QString());
    f.field->setText(fields::TwoDigits(*number));
    f.valid = true;
}

} // namespace

void TfrmCorvella::rgDNSClick(QObject *Sender)
{
    // Turning DNS off makes the server text an address again, so it is
    // checked as one at once; turning it on accepts any host name.
    edtServidorExit(Sender);
}

void TfrmCorvella::edtServidorExit(QObject *Sender)
{
    Q_UNUSED(Sender);

    if (edtServidor->text().isEmpty()) {
        edtServidor->setText(kNoAddress);
        return;
    }

    QString copy = edtServidor->text();
    copy.remove(QChar(' '));

    if (rgDNS->itemIndex() != 0) {
        // The modem resolves the name itself: the text goes as it stands.
        bServerValid = true;
        return;
    }

    const fields::ServerVerdict verdict = fields::CheckServerAddress(copy);
    switch (verdict.kind) {
    case fields::ServerVerdict::Kind::HasLetter:
        // A host name is no address while DNS is off; it is replaced, not
        // reported, and the last verdict on the field stands.
        edtServidor->setText(kNoAddress);
        break;
    case fields::ServerVerdict::Kind::Accepted:
        SetLabelText(lblError, QString());
        edtServidor->setText(verdict.normalized);
        bServerValid = true;
        break;
    case fields::ServerVerdict::Kind::BadFormat:
        SetLabelText(lblError, kBadAddress);
        bServerValid = false;
        break;
    }
}

void TfrmCorvella::edtPortaChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (edtPorta->text().isEmpty())
        return;
    if (StrToIntStrict(edtPorta->text()))
        SetLabelText(lblErrPorta, QString());
    else
        RecoverFromInvalidCharacter(*this, edtPorta, lblErrPorta);
}

void TfrmCorvella::edtOciosoChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (edtOcioso->text().isEmpty())
        return;
    // A number is left alone while typing; its range is judged on exit.
    if (!StrToIntStrict(edtOcioso->text()))
        RecoverFromInvalidCharacter(*this, edtOcioso, lblErrOcioso);
}

void TfrmCorvella::edtSinalChange(QObject *Sender)
{
    Q_UNUSED(Sender);
    if (edtSinal->text().isEmpty())
        return;
    if (!StrToIntStrict(edtSinal->text()))
        RecoverFromInvalidCharacter(*this, edtSinal, lblErrSinal);
}

void TfrmCorvella::edtOciosoExit(QObject *Sender)
{
    CheckTwoDigitFieldOnExit(*this,
                             {edtOcioso, bIdleValid, lblErrOcioso, 5, 99,
                              QStringLiteral("Número Inválido (05 à 99)!"),
                              &TfrmCorvella::edtOciosoExit},
                             Sender);
}

void TfrmCorvella::edtSinalExit(QObject *Sender)
{
    CheckTwoDigitFieldOnExit(*this,
                             {edtSinal, bSignalValid, lblErrSinal, 5, 35,
                              QStringLiteral("Número Inválido (05 à 35)!"),
                              &TfrmCorvella::edtSinalExit},
                             Sender);
}

void TfrmCorvella::edtPortaExit(QObject *Sender)
{
    if (edtPorta->text().isEmpty()) {
        edtPorta->setText(QStringLiteral("00000"));
        return;
    }

    const std::optional<qint32> converted = StrToIntStrict(edtPorta->text());
    if (!converted) {
        RecoverFromInvalidCharacter(*this, edtPorta, lblErrPorta);
        edtPortaExit(Sender);
        return;
    }

    // A TCP port lies from 0 to 65535; anything beyond is pulled back to
    // the nearest end rather than refused.
    qint32 number = *converted;
    if (number > 65535)
        number = 65535;
    if (number < 0)
        number = 0;

    SetLabelText(lblErrPorta, QString());
    edtPorta->setText(fields::FiveDigits(number));
}

void TfrmCorvella::cbxOperadoraExit(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The modem needs an operator; "4 - Oi" stands in when none was chosen.
    if (cbxOperadora->currentIndex() < 0)
        cbxOperadora->setCurrentIndex(3);
}
