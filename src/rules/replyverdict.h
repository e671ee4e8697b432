#pragma once

// How a reply is judged on its own words: an acknowledgement is a line that
// says "OK" and nothing else, so "NOK", "ERROR" or any other answer refuses;
// a query's value counts only under the label of the setting asked for.

#include "rules/settings.h"

#include <QString>

namespace cmd
{

// True when a line of the reply, blanks aside, starts with "ERROR": the
// modem refused, whatever follows ("ERROR NOK" holds an "OK" too).
bool SaysError(const QString &replyText);

// True when a line of the reply, blanks aside, is "OK" and no line says
// "ERROR". A write command or the reset counts as taken only then.
bool IsAcknowledgement(const QString &replyText);

// What a reply to a write command or the reset says, for the session's
// sequences and so for everyone who follows their outcomes.
enum class ReplyVerdict {
    // An acknowledgement, as IsAcknowledgement() has it.
    Acknowledged,
    // Nothing but blanks, control characters and line ends came back.
    NoAnswer,
    // Anything else.
    Refused,
};
ReplyVerdict JudgeReply(const QString &replyText);

// What a query's reply says about the setting asked for.
struct QueryAnswer {
    enum class Kind {
        // The value, under the setting's own label.
        Value,
        // No acknowledgement, or a line that says "ERROR".
        Refused,
        // Acknowledged, but no "label: value" at all: nothing is known.
        NoValue,
        // A value under another setting's label (or none that names one).
        OtherLabel,
    };
    Kind kind = Kind::NoValue;
    // For Value: the whole value, everything after the first ": " up to the
    // reply's two closing characters, the port trimmed of blanks and
    // control characters.
    QString value;
    // For OtherLabel: the label the reply carried.
    QString label;
};

QueryAnswer JudgeQueryReply(settings::Setting setting, const QString &replyText);

// The word that names the setting in its commands and replies ("OC").
QString CommandWord(settings::Setting setting);

} // namespace cmd
