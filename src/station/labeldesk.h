#pragma once

// Which attachment a unit's label belongs to. The modem's report carries no
// identity, so a label is read at the bench (a barcode scanner types the
// code and Enter, or the operator types it) and goes to one attachment by a
// rule the operator can see:
//
//   - a label goes to the OLDEST attachment on the bench (being provisioned,
//     or done and still plugged in) that has none yet;
//   - when every attachment on the bench has one, it waits for the next
//     attachment to appear (a label scanned before the unit is plugged in);
//   - "N=LABEL" gives attachment number N (as the bench numbers them, from 1
//     in the order it took them) that label instead of the one it had, also
//     once that unit is out; an attachment on the bench that held the same
//     label loses it;
//   - a line that is empty or only blanks is ignored; a label is printable
//     text of at most kLabelMaxLength characters, else it is refused with
//     the reason;
//   - a label another attachment on the bench has, or one waiting already,
//     is refused: a scanner that read the same code twice labels no second
//     unit.
//
// Attempts: how many finished attachments the trail holds with a label,
// this one counted; the trail's earlier ones are told to the desk when the
// bench opens it.

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace cli
{

// The longest label, in characters, and how many labels may wait for
// their unit at once.
inline constexpr int kLabelMaxLength = 64;
inline constexpr int kLabelsWaitingMax = 16;

// Why text cannot be a label, in words; empty when it can be.
QString LabelRefusal(const QString &label);

// The attempts per label a trail holds, counted line by line as it is
// read: each finished attachment counts for its label, which is that of
// its newest label line, else its finished line's.
class TrailAttempts
{
public:
    // A finished line, its attachment's id (empty for a line of an older
    // form, which has none) and its label.
    void finished(const QString &attachment, const std::optional<QString> &label);
    // A label line, given or corrected after the finished line; unset
    // where the attachment lost its label to another unit.
    void relabelled(const QString &attachment, const std::optional<QString> &label);
    // How many finished attachments hold each label.
    QHash<QString, int> perLabel() const;

private:
    // By attachment id, the label each finished attachment has so far
    // (empty for none).
    QHash<QString, QString> m_labels;
    // Finished lines with a label and no id: they cannot be relabelled.
    QHash<QString, int> m_unnamed;
    // Label lines read before their finished line (a trail written by two
    // stations, say): kept until it comes.
    QHash<QString, QString> m_early;
};

class LabelDesk
{
public:
    enum class Verdict {
        // An empty or blank line: nothing happens.
        Ignored,
        // Not taken; reason says why.
        Refused,
        // Onto the oldest attachment on the bench without one.
        Placed,
        // Waits for the next attachment to appear.
        Waiting,
        // "N=LABEL": attachment N's label replaced.
        Corrected,
    };
    struct Answer {
        Verdict verdict = Verdict::Ignored;
        QString label;
        // The attachment it went to; 0 when none.
        int number = 0;
        // Corrected: the label it had before, if any.
        std::optional<QString> replaced;
        // Corrected: an attachment on the bench that held the same label
        // and lost it; 0 for none.
        int displaced = 0;
        // Refused: why, in words.
        QString reason;
    };

    // A line as it was typed or scanned.
    Answer give(const QString &line);

    // An attachment appears on the bench: its number, and the label that
    // was waiting for it, if any.
    struct Attached {
        int number = 0;
        std::optional<QString> label;
    };
    Attached attach();
    // Its finished line is being written: the attempt that line is for its
    // label (1 for the first), 0 without a label.
    int finish(int number);
    // The unit is out: it takes no more labels by the rule (a correction
    // still reaches it).
    void leave(int number);

    std::optional<QString> label(int number) const;
    bool finished(int number) const;
    bool onBench(int number) const;
    // How many finished attachments hold the label so far.
    int attempts(const QString &label) const { return m_attempts.value(label); }
    // Finished attachments of the trail, counted before this bench's own.
    void countEarlier(const QString &label, int finishedAttachments);
    const QList<QString> &waiting() const { return m_waiting; }

private:
    struct Entry {
        int number = 0;
        std::optional<QString> label;
        bool onBench = true;
        bool finished = false;
    };
    Entry *find(int number);
    const Entry *find(int number) const;
    Entry *oldestUnlabelled();
    // The attachment on the bench with this label, if any.
    Entry *holder(const QString &label);
    Answer correct(int number, const QString &label);

    // Every attachment of this bench, oldest first.
    QList<Entry> m_entries;
    QList<QString> m_waiting;
    QHash<QString, int> m_attempts;
    int m_next = 1;
};

} // namespace cli
