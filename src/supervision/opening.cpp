// Listing the ports and opening the selected one: at start-up, when the
// operator picks another entry, and when the operator refreshes the list.
// The open attempt itself is shared with the poll's reopen.

#include "shell/uPrincipal.h"
#include "link/serialport.h"
#include "talmorfunctions/talmorfunctions.h"

#include <QComboBox>
#include <QPushButton>

namespace
{

const QString kConnecting = QStringLiteral("Conectando a Porta ");

// A fresh list; the previous selection goes with the old entries, and
// selecting the first entry from code raises no port change.
void RefillPortList(QComboBox *list, const TfrmCorvella::PortLister &listPorts)
{
    list->clear();
    list->addItems(listPorts ? listPorts() : QStringList());
    list->setCurrentIndex(0);
}

} // namespace

QString TfrmCorvella::SelectedPortName() const
{
    // A list-only drop-down gives the empty text when nothing is selected.
    return cbxPortas->currentText();
}

bool TfrmCorvella::OpenAttempt(bool clearLogOnSuccess)
{
    // One port object at a time: the one being replaced closes as it is
    // released, so the device is free before it is opened again.
    serPort.reset(new SerialPort);

    // The name is read now: the selection may have changed since the caller
    // started.
    const QString name = SelectedPortName();
    serPort->open(name);

    const int code = serPort->lastError();
    if (code <= 0) {
        if (clearLogOnSuccess)
            SetLogText(QString());
        serPort->configure(115200, 8, 'n', 0, false, false);
        bPortOpen = true;
        return true;
    }

    // Port names come from the system and may hold any character, so the
    // messages are joined piece by piece rather than through placeholders.
    // Any other failure (an empty name among them) leaves the status alone.
    switch (serPort->openFailureKind()) {
    case OpenFailure::Kind::Missing:
        SetStatusText(QStringLiteral("Porta ") + name + QStringLiteral(" não encontrada!"));
        break;
    case OpenFailure::Kind::InUse:
        SetStatusText(QStringLiteral("Porta ") + name + QStringLiteral(" em uso!"));
        break;
    case OpenFailure::Kind::Other:
        break;
    }
    SetLogText(QStringLiteral("Erro ") + QString::number(code) + QStringLiteral(": ") +
               serPort->lastErrorText());
    bPortOpen = false;
    return false;
}

void TfrmCorvella::WMStartLink()
{
    // 1-2.
    RefillPortList(cbxPortas, m_listPorts);

    // 3.
    SetStatusText(kConnecting + SelectedPortName());

    // 4. The start-up message is handled before the first tick, and a poll
    // needs an open port, so no poll can be under way here; the wait only
    // guards the order of things should that ever change.
    while (bPolling)
        PumpedDelay(50);

    // 5-7.
    bBusy = true;
    SetLogText(QString());
    // 8. After a failed open the poll keeps standing aside until the operator
    // picks a port or refreshes the list.
    if (OpenAttempt(false))
        bBusy = false;
}

void TfrmCorvella::cbxPortasChange(QObject *Sender)
{
    // 1-2. The operator cannot start a second change while this one runs.
    btnAtualizar->setEnabled(false);
    cbxPortas->setEnabled(false);
    SetStatusText(kConnecting + SelectedPortName());

    // 3. A poll under way owns the port until it ends; this change then runs
    // again from the start.
    if (!ProceedWhenPortFree(Sender, &TfrmCorvella::cbxPortasChange))
        return;

    // 4-8. The device on the new port has to be recognised again before it
    // can be read.
    bBusy = true;
    SetLogText(QString());
    if (serPort)
        serPort->close();
    SetConfigControlsEnabled(false);
    bPortOpen = false;

    // 9-10. After a failure bBusy is cleared last, so the poll retries the
    // port from the next tick on.
    if (OpenAttempt(false)) {
        bBusy = false;
        btnAtualizar->setEnabled(true);
        cbxPortas->setEnabled(true);
    } else {
        btnAtualizar->setEnabled(true);
        cbxPortas->setEnabled(true);
        bBusy = false;
    }
}

void TfrmCorvella::btnAtualizarClick(QObject *Sender)
{
    // 1.
    if (!ProceedWhenPortFree(Sender, &TfrmCorvella::btnAtualizarClick))
        return;

    // 2-4.
    bBusy = true;
    RefillPortList(cbxPortas, m_listPorts);

    // 5-6. The first entry is reopened even when it is the port already open.
    cbxPortasChange(Sender);
    bBusy = false;
}
