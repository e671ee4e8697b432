#pragma once

// The modem's seven settings, each defined once: its profile key and
// caption, its query and write commands, the values it may take, its
// factory value and the lines the read and send sequences log for it.
// Every table that walks the settings (the read and send steps, the
// factory reset, the command-line tool's profile checks and help) reads
// this one.

#include <QList>
#include <QString>
#include <optional>

namespace settings
{

// In the order the send and read sequences take them.
enum class Setting { Dns, Server, Port, Operator, Confirmation, Idle, Signal };

// A whole number the setting must lie in, both ends included.
struct Range {
    int lowest;
    int highest;

    bool holds(qint64 n) const { return n >= lowest && n <= highest; }
};

struct Definition {
    Setting setting;
    // The profile's key and the name for --set.
    const char *key;
    // The window's caption for the setting, without its colon.
    const char16_t *caption;
    const char *query;
    // The argument follows directly, with nothing between.
    const char *write;
    // The numbers it may take; unset for a choice or a text.
    std::optional<Range> range;
    // In the modem's own form, as a read would find it after a reset.
    const char16_t *factoryValue;

    // What the read logs before the value, and its failure line and label.
    const char16_t *receivedLine;
    const char16_t *receiveErrorLine;
    const char16_t *receiveFailure;
    // What the send logs once the modem took the value, and its failure
    // line and label.
    const char16_t *sentLine;
    const char16_t *sendErrorLine;
    const char16_t *sendFailure;
    // The send's label when the value was refused before it went out, and
    // the line it logs for a value it cannot format; null where the send
    // has none.
    const char16_t *invalidValueFailure;
    const char16_t *formatErrorLine;
};

const Definition &Define(Setting setting);
// Every setting, in order.
QList<Setting> All();
// The profile keys of settings (by default all, in order), joined by ", ".
QString KeyList(const QList<Setting> &settings = All());
std::optional<Setting> ForKey(const QString &key);

// The field label's text for a number outside the setting's range:
// "Número Inválido (05 à 99)!".
QString OutOfRangeMessage(Setting setting);

// A control character in a value would end its command early on the wire
// and let the rest run as a command of its own. Latin1 adds the C1
// controls (0x80 to 0x9f), which a profile must not hold either.
enum class Controls { Ascii, Latin1 };
bool IsControlCharacter(QChar c, Controls which = Controls::Ascii);
bool HoldsControlCharacter(const QString &text, Controls which = Controls::Ascii);

} // namespace settings
