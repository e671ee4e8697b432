// The window as the session sees it: the enable groups, the message areas,
// the port list and the settings' controls. The layout and the wiring are
// in uPrincipal.cpp.

#include "shell/uPrincipal.h"

#include "shell/widgets.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// --- Enable groups ---

void TfrmCorvella::SetConfigControlsEnabled(bool enabled)
{
    for (Control control : ConfigControls)
        ControlWidget(control)->setEnabled(enabled);
}

void TfrmCorvella::SetActionButtonsEnabled(bool enabled)
{
    for (Control button : ActionButtons)
        ControlWidget(button)->setEnabled(enabled);
}

// --- Message areas ---

void TfrmCorvella::AppendLog(const QString &line)
{
    memoComandos->appendPlainText(line);
}

void TfrmCorvella::SetStatusText(const QString &text)
{
    lblStatus->showText(text);
}

void TfrmCorvella::SetLogText(const QString &text)
{
    lblLog->showText(text);
}

void TfrmCorvella::SetLogColor(LogColor color)
{
    SetTextColor(lblLog,
                 color == LogColor::Blue ? QColor(0x00, 0x00, 0xFF) : QColor(0xFF, 0x00, 0x00));
}

void TfrmCorvella::SetFieldMessage(FieldMessage label, const QString &text)
{
    switch (label) {
    case FieldMessage::Server:
        SetLabelText(lblError, text);
        break;
    case FieldMessage::Port:
        SetLabelText(lblErrPorta, text);
        break;
    case FieldMessage::Idle:
        SetLabelText(lblErrOcioso, text);
        break;
    case FieldMessage::Signal:
        SetLabelText(lblErrSinal, text);
        break;
    }
}

void TfrmCorvella::SetLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void TfrmCorvella::SetControlEnabled(Control control, bool enabled)
{
    ControlWidget(control)->setEnabled(enabled);
}

// --- The port list and the settings ---

void TfrmCorvella::SetPortNote(const QString &name, const QString &note)
{
    m_portNotes.insert(name, note);
}

void TfrmCorvella::SetPortNames(const QStringList &names)
{
    // The previous selection goes with the old entries; selecting the first
    // entry from code raises no port change.
    cbxPortas->clear();
    for (const QString &name : names) {
        const QString note = m_portNotes.value(name);
        if (note.isEmpty()) {
            cbxPortas->addItem(name);
        } else {
            // The device comes first, where the narrow closed list still
            // shows it, and the note after it; the name itself rides along
            // with the entry.
            cbxPortas->addItem(name + QLatin1Char(' ') + note, name);
        }
    }
    cbxPortas->setCurrentIndex(0);
    FitPopupToEntries(cbxPortas);
}

QString TfrmCorvella::SelectedPortName() const
{
    // An entry with a note carries the port's name apart from its text. A
    // list-only drop-down gives the empty text when nothing is selected.
    const QVariant name = cbxPortas->currentData();
    return name.isValid() ? name.toString() : cbxPortas->currentText();
}

int TfrmCorvella::DnsIndex() const
{
    return rgDNS->itemIndex();
}

void TfrmCorvella::SetDnsIndex(int index)
{
    rgDNS->setItemIndex(index);
}

FieldEdit *TfrmCorvella::Edit(Field field) const
{
    switch (field) {
    case Field::Server:
        return edtServidor;
    case Field::Port:
        return edtPorta;
    case Field::Idle:
        return edtOcioso;
    case Field::Signal:
        return edtSinal;
    }
    return nullptr;
}

QString TfrmCorvella::FieldText(Field field) const
{
    return Edit(field)->text();
}

void TfrmCorvella::SetFieldText(Field field, const QString &text)
{
    Edit(field)->setText(text);
}

void TfrmCorvella::PlaceCaretAtEnd(Field field)
{
    FieldEdit *edit = Edit(field);
    edit->setCursorPosition(edit->text().length());
}

int TfrmCorvella::OperatorIndex() const
{
    return cbxOperadora->currentIndex();
}

void TfrmCorvella::SetOperatorIndex(int index)
{
    cbxOperadora->setCurrentIndex(index);
}

ModemForm::Confirmation TfrmCorvella::ConfirmationChoice() const
{
    if (rbDesabilitado->isChecked())
        return Confirmation::Disabled;
    if (rbHabilitado->isChecked())
        return Confirmation::Enabled;
    return Confirmation::None;
}

void TfrmCorvella::SetConfirmation(Confirmation choice)
{
    if (choice == Confirmation::Disabled)
        rbDesabilitado->setChecked(true);
    else if (choice == Confirmation::Enabled)
        rbHabilitado->setChecked(true);
}
