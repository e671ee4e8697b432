#pragma once

// The main window: layout, run-time state, enable groups and the binding of
// events to handlers. The handlers of each subsystem are defined in that
// subsystem's folder (supervision/, protocol/); this file declares them all.

#include "link/serialport.h"
#include "link/transaction.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class FieldEdit;
class RadioGroup;

class TfrmCorvella : public QWidget
{
    Q_OBJECT
public:
    // Where the port names come from: the system's ports for the real
    // program; tests and the demo add a simulated modem's pseudo-terminal.
    using PortLister = std::function<QStringList()>;

    explicit TfrmCorvella(PortLister listPorts, QWidget *parent = nullptr);
    ~TfrmCorvella() override;

    // --- Controls (each also carries its name as its object name) ---
    QWidget *pnlPrincipal = nullptr;
    QFrame *pnlConectar = nullptr;
    QFrame *pnlConfiguracoes = nullptr;
    QPlainTextEdit *memoComandos = nullptr;
    QFrame *pnlLog = nullptr;
    QTimer *tmrConexao = nullptr;

    QLabel *Label1 = nullptr;
    QComboBox *cbxPortas = nullptr;
    QLabel *lblStatus = nullptr;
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
    QLabel *lblLog = nullptr;

    // --- Run-time state (all zero at creation) ---
    PortSlot serPort;
    bool bPortOpen = false;
    bool bBusy = false;
    ReplyState reply; // the command transaction's fields, named below
    QByteArray &bufReply = reply.bufReply;
    qint32 &nReplyLen = reply.nReplyLen;
    bool bIdleValid = false;
    bool bSignalValid = false;
    bool bPolling = false;
    bool bServerValid = false;
    qint32 nPollMisses = 0;
    bool &bReplyComplete = reply.bReplyComplete;

    // --- Enable groups ---
    void SetConfigControlsEnabled(bool enabled);
    void SetActionButtonsEnabled(bool enabled);

    // --- Command transaction (link/) ---
    bool SendCommand(const QByteArray &text);
    bool ReadReply(QByteArray &buffer, int count);
    QString ReplyText() const;

    // --- Window events (shell/) ---
    void FormShow();
    void FormClose();
    // What FormClose does to end the program; QCoreApplication::quit by
    // default. Tests replace it so that their own event loops keep working.
    void SetQuitRequest(std::function<void()> requestQuit);

    // --- Port list and opening (supervision/opening.cpp) ---
    void WMStartLink();
    void cbxPortasChange(QObject *Sender);
    void btnAtualizarClick(QObject *Sender);
    // The open attempt shared by start-up, port change and the poll's reopen.
    // Returns true when the port opened.
    bool OpenAttempt(bool clearLogOnSuccess);
    QString SelectedPortName() const;

    // --- Presence poll (supervision/polling.cpp) ---
    void tmrConexaoTimer(QObject *Sender);

    // --- Field checks (protocol/fieldchecks.cpp) ---
    void rgDNSClick(QObject *Sender);
    void edtServidorExit(QObject *Sender);
    void edtPortaChange(QObject *Sender);
    void edtPortaExit(QObject *Sender);
    void cbxOperadoraExit(QObject *Sender);
    void edtOciosoChange(QObject *Sender);
    void edtOciosoExit(QObject *Sender);
    void edtSinalChange(QObject *Sender);
    void edtSinalExit(QObject *Sender);

    // --- The operator's sequences (protocol/) ---
    void btnReceberConfClick(QObject *Sender);
    void btnEnviarConfClick(QObject *Sender);
    void btnResetarClick(QObject *Sender);

    // --- Message areas ---
    void AppendLog(const QString &line);                   // memoComandos, one new last line
    void SetStatusText(const QString &text);               // lblStatus
    void SetLogText(const QString &text);                  // lblLog, keeps its colour
    void SetLogColor(const QColor &color);                 // lblLog
    void SetLabelText(QLabel *label, const QString &text); // any label, sized to its text

    // The separator that closes a fully successful sequence: fifty "+".
    static QString Separator();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void BindEvents();
    void PaintLogLabel();
    void WrapStatusInPanel();

    // Runs step again in 50 ms when a poll is under way (the caller was
    // dispatched inside the poll's own waits, so it cannot wait there), or
    // when another operation holds the port. Returns true when the caller
    // may go on now.
    using Step = void (TfrmCorvella::*)(QObject *);
    bool ProceedWhenPortFree(QObject *Sender, Step step);
    void RetryWhenPortFree(QObject *Sender, Step step);
    QList<Step> m_pendingSteps;

    // A failed read or send ends here: the port is free again and only the
    // refresh button comes back; Send, Reset and Receive stay off.
    void EndFailedSequence();

    PortLister m_listPorts;
    std::function<void()> m_requestQuit;
    bool m_shown = false;
};
