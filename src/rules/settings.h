#pragma once

// The modem's seven settings, each defined once, as one row: its profile key,
// its kind and the values it may take, its query and write commands and how
// each reads and writes its value, its factory value, how the window shows it
// (caption, hint, typing limit) and the lines the read and send sequences log
// for it. Everything that walks the settings (the read and send steps, the
// factory reset, the window's layout, the command-line tool's profile) reads
// this one table.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <span>

namespace settings
{

// In the order the send and read sequences take them.
enum class Setting { Dns, Server, Port, Operator, Confirmation, Idle, Signal };
// How many settings there are. The settings' own table below checks it at
// compile time, so a setting added to the list above without changing this
// does not build.
inline constexpr std::size_t kCount = static_cast<std::size_t>(Setting::Signal) + 1;

// A setting's position in the order above: the row of a side table.
constexpr std::size_t IndexOf(Setting setting)
{
    return static_cast<std::size_t>(setting);
}

// True when rows holds one row per setting, in the settings' order, each
// naming its own setting (row.setting). Every table kept beside the settings'
// own (what the form, the field checks, the command line keep for each) says
// static_assert(settings::OneRowEach(table)), so a setting added without its
// row is a compile error rather than a lookup that finds nothing.
template <typename Row, std::size_t N> constexpr bool OneRowEach(const Row (&rows)[N])
{
    if (N != kCount)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].setting != static_cast<Setting>(i))
            return false;
    return true;
}

// What a setting holds, which decides how the form keeps it, how its value
// goes out and comes back, and how a profile gives it.
enum class Kind {
    // One entry of a short list: the form keeps the entry's position.
    Choice,
    // A whole number in a range, in a field, written in a fixed number of
    // digits.
    Number,
    // A text in a field, of a limited length.
    Text,
};

// A whole number the setting must lie in, both ends included.
struct Range {
    int lowest;
    int highest;

    bool holds(qint64 n) const { return n >= lowest && n <= highest; }
};

// One entry of a choice: how the modem names it, and how the window shows it
// (its caption and, for a choice of separate buttons, its own hint).
struct Entry {
    const char16_t *wire;
    const char16_t *caption;
    const char16_t *hint = nullptr;
};

// How a read takes a choice's value that names none of its entries.
enum class Unlisted {
    // The value names an entry by its exact text; any other leaves the
    // choice as it is.
    KeepsChoice,
    // The value names an entry by number; another number clears the choice,
    // and a text that is no number is no value at all and stops the read.
    ClearsChoice,
};

// How a profile gives a choice.
enum class ProfileForm {
    // The choice itself: true or false.
    YesNo,
    // The entry's number or its name.
    NumberOrName,
};

// How the send judges a field's value before its command goes out.
enum class SendCheck {
    // Not at all: a choice, or a number its change check keeps a number.
    None,
    // The field's check runs first, and a value it refuses goes no further.
    Before,
    // As Before, and the check's verdict is read again once the modem has
    // answered: an edit while the command went out may have made the value
    // a refused one.
    BeforeAndAfter,
};

struct Definition {
    Setting setting;
    // The profile's key and the name for --set.
    const char *key;
    Kind kind;
    // The window's caption for the setting, without its colon, and the hint
    // its control shows (null for a choice whose entries have their own).
    const char16_t *caption;
    const char16_t *hint = nullptr;

    const char *query;
    // The argument follows directly, with nothing between.
    const char *write;
    // How many characters of a query's reply are the value, from the
    // reply's value on; 0 for all of it but the reply's two closing
    // characters.
    int replyWidth = 0;
    // Blanks and control characters cut from both ends: of the value read,
    // and of the field's text as it goes out.
    bool replyTrimmed = false;
    bool argumentTrimmed = false;
    // In the modem's own form, as a read would find it after a reset.
    const char16_t *factoryValue;

    // --- A choice ---
    std::span<const Entry> entries = {};
    // What goes out when nothing is selected.
    const char16_t *noneWire = nullptr;
    Unlisted unlisted = Unlisted::KeepsChoice;
    ProfileForm profileForm = ProfileForm::YesNo;
    // For a YesNo profile: the entry true selects, and the one letter more
    // (besides true/false, on/off and 1/0) that gives each.
    int yesEntry = 0;
    char16_t yesLetter = 0;
    char16_t noLetter = 0;

    // --- A number ---
    // The numbers it may take (the operator list's, its entries' numbers);
    // unset for a text and the other choices.
    std::optional<Range> range = std::nullopt;
    // The digits its value is written in; also what the operator may type.
    int width = 0;
    // What an emptied field, or the operator list left with nothing
    // selected, becomes when it is left (in the modem's form).
    const char16_t *emptied = nullptr;

    // --- A text ---
    // The longest text a profile may give; the window cuts no typing.
    int maxLength = 0;

    // --- The send ---
    SendCheck sendCheck = SendCheck::None;
    // A pause before the field is judged, in milliseconds.
    int sendPauseMs = 0;
    // A value the check refused ends the send with the format line alone
    // (the field's own label says what is wrong), where it would otherwise
    // fail as a refused command does.
    bool refusalEndsQuietly = false;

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
    const char16_t *invalidValueFailure = nullptr;
    const char16_t *formatErrorLine = nullptr;
};

const Definition &Define(Setting setting);
// Every setting, in order.
QList<Setting> All();
// The profile keys of settings (by default all, in order), joined by ", ".
QString KeyList(const QList<Setting> &settings = All());
std::optional<Setting> ForKey(const QString &key);

// The caption of each entry of a choice, in order.
QStringList EntryCaptions(Setting setting);
// The position of the entry a value in the modem's form names, by the
// choice's own rule (its exact text, or its number for a choice whose
// unlisted numbers clear it); unset when it names none.
std::optional<int> EntryFor(Setting setting, const QString &wire);
// What a choice sends for the entry at index, -1 meaning none.
QString ChoiceWire(Setting setting, int index);
// What the operator may type into the setting's field; 0 for no limit.
int TypingLimit(Setting setting);

// The field label's text for a number outside the setting's range:
// "Número Inválido (05 à 99)!".
QString OutOfRangeMessage(Setting setting);

} // namespace settings
