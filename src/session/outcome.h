#pragma once

// What the session tells whoever drives it, besides what it shows on its
// form: how an operation ended, and how the port last failed. The window
// has no use for them (its form shows it all); the command-line tool builds
// its values, progress and errors from them alone, in its own words: no
// window text travels in an outcome.

#include "link/platformerrors.h"
#include "rules/settings.h"

#include <QString>
#include <optional>

// What the session does with the port: each conversation on it is one.
enum class Operation { None, StartLink, PortChange, Refresh, Receive, Send, Reset, Poll };

struct Outcome {
    enum class Result {
        Success,
        // Nothing came back, or only line ends.
        NoAnswer,
        // The modem answered, but not "OK".
        Refused,
        // The value could not be taken: a reply whose value the form cannot
        // hold, or a field the send's own check refused before its command
        // went out.
        InvalidValue,
        // The device went away during the operation.
        PortLost,
        // A send ended between two commands because it was asked to stop.
        Stopped,
        // The port could not be opened (see ModemSession::lastPortFailure).
        NotOpened,
    };

    Operation operation = Operation::None;
    Result result = Result::Success;
    // The setting whose step failed; unset on success and for the reset's
    // single command.
    std::optional<settings::Setting> setting;
    // The modem's reply to the failed step's command, or on success to the
    // reset's command; empty where no command went out.
    QString reply;
    // Whether any byte of the failed step's command reached the port: false
    // when not one did (the port had gone before it), or no command was due.
    bool commandWentOut = false;
    bool succeeded() const { return result == Result::Success; }

    static Outcome Of(Operation operation, Result result,
                      std::optional<settings::Setting> setting = std::nullopt,
                      const QString &reply = QString())
    {
        Outcome outcome;
        outcome.operation = operation;
        outcome.result = result;
        outcome.setting = setting;
        outcome.reply = reply;
        return outcome;
    }
};

// How the port last failed: an open that did not succeed, an error while
// talking, a device that went away.
struct PortFailure {
    // The system's error number, 0 when the last operation succeeded.
    int code = 0;
    QString text;
    OpenFailure::Kind kind = OpenFailure::Kind::Other;
    bool open = false;
    bool deviceLost = false;
};
