#pragma once

// The whole conversation with one modem: the port and its opening, the
// presence poll, the read, send and reset sequences and the field checks.
// It shows everything through a ModemForm and includes no widget, so the
// window, the command-line tool and the tests drive the same code; several
// sessions, each on its own thread, can run side by side.
//
// Its public face says what it does (start, choose a port, read, write
// values, restore factory values, a field edited or left). None of it waits: the poll and the
// sequences are tables of steps that a runner takes one after another by timers, and a click or
// tick that comes while the port is taken is decided by the mode, in one place (request()).

#include "link/serialport.h"
#include "link/transaction.h"
#include "session/fieldchecks.h"
#include "session/modemform.h"
#include "session/outcome.h"
#include "session/steprunner.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ModemSession : public QObject
{
    Q_OBJECT
public:
    using PortLister = std::function<QStringList()>;
    // Makes the port object for each open attempt; a real serial port unless
    // a test stands in one.
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;
    using Operation = ::Operation;

    // What the session is doing. It is entered through enterMode() alone,
    // which sets bBusy and bPolling from it.
    enum class Mode {
        // Nothing under way: the poll may talk to the port.
        Idle,
        // The start-up link is opening the selected port.
        Opening,
        // The start-up open failed: the poll stands aside until the operator
        // picks a port or refreshes the list.
        StandingAside,
        // The operator picked a port or refreshed the list; it is reopened.
        ChangingPort,
        // A poll's transaction is under way.
        Polling,
        // A read, send or reset is running its steps.
        Running,
        // A sequence's closing steps, the port still held: its last lines and
        // pause, and the report asked for once more.
        Closing,
        // A sequence's last steps after it has freed the port.
        Releasing,
    };

    // The run-time state, under the names the rest of the program knows
    // them by. All zero at creation; bBusy and bPolling follow the mode.
    struct State {
        bool bPortOpen = false;
        bool bBusy = false;
        bool bIdleValid = false;
        bool bSignalValid = false;
        bool bPolling = false;
        bool bServerValid = false;
        qint32 nPollMisses = 0;
    };

    ModemSession(ModemForm &form, PortLister listPorts, QObject *parent = nullptr);
    ~ModemSession() override;

    void setPortFactory(PortFactory factory);

    // The flags as they stand now.
    State state() const { return m_state; }
    Mode mode() const { return m_mode; }
    // True when a request for the port would run at once: nothing talks to
    // the modem and no sequence is still ending.
    bool isPortFree() const;
    // True when the last reply was taken whole, up to its line end.
    bool replyComplete() const { return m_transaction.reply().bReplyComplete; }
    // The port object of the last open attempt, to tell one attempt from
    // the next; null before the first.
    const SerialPort *port() const { return m_serPort.get(); }
    PortFailure lastPortFailure() const;

    // The line that closes a fully successful sequence: fifty "+".
    static QString Separator();
    // What a user whom the system refused a port for lack of permission
    // does about it (serial devices belong to the dialout group).
    static QString PermissionHint();

    // --- What the session does ---
    // The state the first showing of the window sets.
    void show();
    // Lists the ports and opens the first one: the start-up link.
    void start();
    // The operator picked another entry of the port list: it is opened.
    void choosePort();
    // The port list is listed afresh and its first entry opened.
    void refreshPorts();
    // The presence poll's timer starts (or stops): from then on, every
    // 800 ms, pollTick() runs, announced by pollTickDue().
    void startPolling();
    void stopPolling();
    bool isPollingActive() const { return m_pollTimer.isActive(); }
    // Names the poll timer, so that whoever holds the session can find it
    // among its objects by the name it knows it by.
    void setPollTimerName(const QString &name) { m_pollTimer.setObjectName(name); }
    // One tick of the presence poll: the modem is asked for its report, or
    // the port opened again when none is open.
    void pollTick();
    // Reads the modem's settings into the form.
    void read();
    // Writes the form's values to the modem, command by command.
    void writeValues();
    // Writes only these settings' values, in the send's own order: a modem
    // known to hold the others gets no command for them. Every field is
    // still judged before the first command, as writeValues() does.
    void writeValues(const QList<settings::Setting> &only);
    // Restores the modem's factory settings and shows them.
    void restoreFactoryValues();
    // A setting's field changed (its text, or the DNS choice): the check
    // that runs as the operator types, if the setting has one.
    void fieldEdited(settings::Setting setting);
    // The operator left a setting's field: its exit check, if it has one.
    void fieldLeft(settings::Setting setting);
    // Closing while idle announces the end and closes the port; while an
    // operation is under way, that operation is left to finish.
    void close();

    // --- For a caller that drives the session without a window ---
    // Writes a value in the modem's form ("1", "H", "08080", ...) into its
    // setting, as a read does, running the checks an operator's edit would;
    // false when the form cannot hold it.
    bool showValue(settings::Setting setting, const QString &value);
    // Asks the read or the send under way, if any, to stop before its next
    // command: the command being written is finished, the next one is not
    // begun, and the sequence ends as failed (Outcome::Result::Stopped)
    // without a log line of its own. A read or a send asked for afterwards
    // runs whole. The window never asks; the command-line tool does when it
    // is interrupted or when it judges a reply a refusal that the send itself
    // would take for "OK", and a bench that closes stops a read before its
    // write.
    void requestStop();
    // Reads and drops whatever the modem sends until it has been quiet for
    // quietMs, for at most limitMs: the late end of a report or of a reply
    // that came after its transaction had counted it. Only while the port is
    // free; lateInputDiscarded() tells the bytes dropped, -1 at once when the
    // port was not free.
    void discardLateInput(int quietMs, int limitMs);

signals:
    // The read or the send begins the step of a setting.
    void stepStarted(ModemSession::Operation op, settings::Setting setting);
    // The read took a value: reply is the modem's whole reply to the query,
    // shown the piece of it the form now shows.
    void settingRead(settings::Setting setting, const QString &reply, const QString &shown);
    // The send had a setting acknowledged; reply is the modem's whole reply.
    void settingWritten(settings::Setting setting, const QString &reply);
    // A sequence or an open sequence has run to its end.
    void finished(const Outcome &outcome);
    // A poll got some reply, whatever it was.
    void modemHeard();
    // A poll recognised the modem by its report.
    void recognised();
    // The poll timer fired; the tick itself runs right after.
    void pollTickDue();
    // The session went from one mode to another.
    void modeChanged(ModemSession::Mode mode);
    // The steps under way have all run and nothing talks to the port.
    void portFreed();
    void lateInputDiscarded(int dropped);

private:
    // Sets the flags the mode implies and switches the controls that go
    // with entering it.
    void enterMode(Mode mode);

    // What switches controls on or off: entering a mode, and the few
    // moments whose effect lasts beyond one (a read that succeeded leaves
    // the settings open, a failed one leaves the buttons off). What each
    // switches is one table, beside enterMode().
    enum class Moment {
        // The window's first showing.
        Shown,
        // Read, Send or Reset pressed, before the port is free.
        SequencePressed,
        // Entering Running.
        SequenceRunning,
        // The read took every setting.
        ReadSucceeded,
        // Entering Releasing.
        Releasing,
        // The reset's closing line.
        FactoryValuesRestored,
        // A sequence ended in success, or a reset ended either way.
        SequenceSettled,
        // Entering Idle from a sequence or a port change.
        BackToIdle,
        // The operator picked a port or refreshed the list.
        PortPicked,
        // The port is being replaced.
        PortChanging,
        // A poll recognised the modem.
        ModemRecognised,
        // Polls have missed the modem's report too often.
        ModemMissing,
    };
    void switchControls(Moment moment);

    // --- Requests for the port ---
    // True when op may talk to the port now. Otherwise it runs again, whole,
    // once the port is free (a repeated request while one waits is merged
    // into it).
    bool request(Operation op);
    void schedulePending();
    void runPending();
    void run(Operation op);
    void onStepsDone();

    // --- Opening ---
    bool OpenAttempt(bool clearLogOnSuccess);
    void changePort();

    // --- Poll ---
    void judgePoll(bool verdict);
    void reopen();

    // --- Sequences ---
    void pressSequenceButton(Operation op, QList<Step> (ModemSession::*steps)());
    // The buttons and the port list off, and the sequence's first log line.
    void beginSequence(const QString &startLine = QString());
    // Logs the failure, shows it in the log label and ends the sequence.
    void failSequence(const QString &logLine, const QString &labelText, Outcome outcome);
    void endFailedSequence(const Outcome &outcome);
    // The read's and the send's success: its lines, the blue label, and the
    // configuration report asked for once more before the port is freed.
    QList<Step> finishingSteps(const QString &successText, Operation op);
    void closeSequence(const Outcome &outcome);
    // What a step's reply makes of its failure: no answer, a refusal, or
    // a port that went away.
    Outcome::Result failureOf(const QString &reply) const;
    bool acknowledged() const;
    QList<Step> readSteps();
    void judgeRead(settings::Setting setting);
    QList<Step> sendSteps();
    // The send of m_sendOnly, pressed or replayed once the port is free.
    void pressSend();
    QList<Step> resetSteps();

    // --- The send's and the reset's steps ---
    QByteArray writeCommand(settings::Setting setting) const;
    void judgeBeforeSend(settings::Setting setting);
    void judgeAllBeforeSend();
    void judgeSent(settings::Setting setting);
    // True when asked to stop: the read or send (op) then ends.
    bool stopRequestedHere(Operation op = Operation::Send);
    void refuseValue(settings::Setting setting);
    static QString sendFailureText(const settings::Definition &setting, bool valid);
    void showFactoryValues();

    // --- Dropping late input ---
    void discardStep();

    ModemForm &m_form;
    PortLister m_listPorts;
    PortFactory m_portFactory;
    State m_state;
    FieldChecks m_checks;
    Mode m_mode = Mode::Idle;
    PortSlot m_serPort;
    Transaction m_transaction;
    StepRunner m_runner;
    QTimer m_pollTimer;
    // The requests that came while the port was taken, in their order.
    QList<Operation> m_pending;
    bool m_pendingScheduled = false;
    // How the sequence under way ends, once its steps have decided it.
    std::optional<Outcome> m_outcome;
    bool m_stopRequested = false;
    // The settings the send under way (or asked for) writes.
    QList<settings::Setting> m_sendOnly;
    // The last open was refused for lack of permission: the hint is logged
    // once, not at each of the poll's retries.
    bool m_permissionRefused = false;

    // The late input being dropped.
    struct Discard {
        int quietMs = 0;
        int limitMs = 0;
        int dropped = 0;
        QElapsedTimer total;
        QElapsedTimer quiet;
        bool active = false;
    } m_discard;
};
