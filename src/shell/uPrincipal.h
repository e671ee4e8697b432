#pragma once

// The main window: layout, the controls, the enable groups and the binding
// of events to handlers. The conversation with the modem is the session's;
// the window shows it (as its ModemForm) and turns every event into one call
// into it.

#include "session/modemform.h"
#include "session/modemsession.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class FieldEdit;
class LogLabel;
class RadioGroup;
class StatusLabel;

class TfrmCorvella : public QWidget, public ModemForm
{
    Q_OBJECT
public:
    // Where the port names come from: the system's ports for the real
    // program; tests and the demo add a simulated modem's pseudo-terminal.
    using PortLister = ModemSession::PortLister;

    explicit TfrmCorvella(PortLister listPorts, QWidget *parent = nullptr);
    ~TfrmCorvella() override;

    ModemSession &session() { return m_session; }
    const ModemSession &session() const { return m_session; }

    // A note shown after a port's name in the port list, such as the demo's
    // "(simulado)" for its simulated modem. The port is still opened, and
    // named in the messages, by its name alone.
    void SetPortNote(const QString &name, const QString &note);

    // --- ModemForm: the message areas ---
    void AppendLog(const QString &line) override;
    void SetStatusText(const QString &text) override;
    void SetLogText(const QString &text) override;
    void SetLogColor(LogColor color) override;
    void SetFieldMessage(FieldMessage label, const QString &text) override;

    // --- ModemForm: the enable groups ---
    void SetConfigControlsEnabled(bool enabled) override;
    void SetActionButtonsEnabled(bool enabled) override;
    void SetControlEnabled(Control control, bool enabled) override;

    // --- ModemForm: the port list and the settings ---
    void SetPortNames(const QStringList &names) override;
    QString SelectedPortName() const override;
    int DnsIndex() const override;
    void SetDnsIndex(int index) override;
    QString FieldText(Field field) const override;
    void SetFieldText(Field field, const QString &text) override;
    void PlaceCaretAtEnd(Field field) override;
    int OperatorIndex() const override;
    void SetOperatorIndex(int index) override;
    Confirmation ConfirmationChoice() const override;
    void SetConfirmation(Confirmation choice) override;

signals:
    // Closing the window has run its course: the operation that was under
    // way when it was closed, if any, has run to its end, and nothing talks
    // to the modem any more. The program may end.
    void finishedClosing();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void BindEvents();
    // The widget the session switches as the given control.
    QWidget *ControlWidget(Control control) const;
    void SetLabelText(QLabel *label, const QString &text);
    FieldEdit *Edit(Field field) const;

    // --- Window events ---
    void FormShow();
    void FormClose();
    // The start-up link, once: after the window's first frame, or at the
    // first poll tick should that come first.
    void StartLinkOnce();

    // --- The handlers, each the event of one control ---
    void WMStartLink() { m_session.start(); }
    void cbxPortasChange() { m_session.choosePort(); }
    void btnAtualizarClick() { m_session.refreshPorts(); }
    void rgDNSClick() { m_session.fieldEdited(settings::Setting::Dns); }
    void edtServidorExit() { m_session.fieldLeft(settings::Setting::Server); }
    void edtPortaChange() { m_session.fieldEdited(settings::Setting::Port); }
    void edtPortaExit() { m_session.fieldLeft(settings::Setting::Port); }
    void cbxOperadoraExit() { m_session.fieldLeft(settings::Setting::Operator); }
    void edtOciosoChange() { m_session.fieldEdited(settings::Setting::Idle); }
    void edtOciosoExit() { m_session.fieldLeft(settings::Setting::Idle); }
    void edtSinalChange() { m_session.fieldEdited(settings::Setting::Signal); }
    void edtSinalExit() { m_session.fieldLeft(settings::Setting::Signal); }
    void btnEnviarConfClick() { m_session.writeValues(); }
    void btnReceberConfClick() { m_session.read(); }
    void btnResetarClick() { m_session.restoreFactoryValues(); }

    // --- Controls (each also carries its name as its object name) ---
    QWidget *pnlPrincipal = nullptr;
    QFrame *pnlConectar = nullptr;
    QFrame *pnlConfiguracoes = nullptr;
    QPlainTextEdit *memoComandos = nullptr;
    QFrame *pnlLog = nullptr;

    QLabel *Label1 = nullptr;
    QComboBox *cbxPortas = nullptr;
    StatusLabel *lblStatus = nullptr;
    QPushButton *btnAtualizar = nullptr;
    QPushButton *btnResetar = nullptr;

    QLabel *lblDNS = nullptr;
    QLabel *lblServ = nullptr;
    QLabel *lblPorta = nullptr;
    QLabel *lblOperadora = nullptr;
    QLabel *lblIsAlive = nullptr;
    QLabel *lblOcioso = nullptr;
    QLabel *lblSinal = nullptr;
    RadioGroup *rgDNS = nullptr;
    FieldEdit *edtServidor = nullptr;
    FieldEdit *edtPorta = nullptr;
    QLabel *lblErrPorta = nullptr;
    QComboBox *cbxOperadora = nullptr;
    QRadioButton *rbDesabilitado = nullptr;
    QRadioButton *rbHabilitado = nullptr;
    FieldEdit *edtOcioso = nullptr;
    QLabel *lblErrOcioso = nullptr;
    FieldEdit *edtSinal = nullptr;
    QLabel *lblErrSinal = nullptr;
    QPushButton *btnEnviarConf = nullptr;
    QPushButton *btnReceberConf = nullptr;

    QLabel *lblError = nullptr;
    LogLabel *lblLog = nullptr;

    QHash<QString, QString> m_portNotes;
    ModemSession m_session;
    bool m_shown = false;
    bool m_startLinkDue = false;
};
