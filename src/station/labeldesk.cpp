/*
 * Pairs typed labels with numbered attachments and counts the finished attempts of each label. A
 * line given to LabelDesk either corrects a numbered attachment, goes to the oldest unlabelled one
 * on the bench, or waits in a queue that attach() empties from the front. A label is on at most
 * one attachment on the bench, and m_attempts follows each label as it moves between finished
 * ones. TrailAttempts makes a similar count from finish and relabel events that may come in either
 * order.
 */
#include "station/labeldesk.h"

#include <QRegularExpression>
#include <QStringView>

namespace cli
{

namespace
{

// A character a label may hold: printable, no control, format (a
// bidirectional override), line or paragraph separator, private or
// unassigned code point.
bool Printable(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// "2=ABC123", "2 = ABC123": a correction of attachment 2.
const QRegularExpression &CorrectionForm()
{
    // Nine digits at most, so the number fits an int. Only the first = divides: "2=3=X" gives
    // attachment 2 the label "3=X".
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,9})\s*=(.*)$)"));
    return form;
}

} // namespace

QString LabelRefusal(const QString &label)
{
    // Counted in code points, so a character stored as a surrogate pair is one towards the limit.
    const QList<uint> characters = label.toUcs4();
    for (const uint character : characters)
        if (!Printable(char32_t(character)))
            return QStringLiteral("tem um caractere que não se imprime; uma etiqueta é texto "
                                  "imprimível");
    if (characters.size() > kLabelMaxLength)
        return QStringLiteral("tem %1 caracteres; uma etiqueta tem no máximo %2")
            .arg(characters.size())
            .arg(kLabelMaxLength);
    return {};
}

void TrailAttempts::finished(const QString &attachment, const std::optional<QString> &label)
{
    // Without an id no later relabelling can find this attempt, so it goes straight to its label's
    // count.
    if (attachment.isEmpty()) {
        if (label)
            ++m_unnamed[*label];
        return;
    }
    // A relabelling that came before the finish is the later word on the label, so it wins over
    // the one given here.
    if (const auto early = m_early.constFind(attachment); early != m_early.constEnd()) {
        m_labels.insert(attachment, *early);
        m_early.erase(early);
        return;
    }
    m_labels.insert(attachment, label.value_or(QString()));
}

void TrailAttempts::relabelled(const QString &attachment, const std::optional<QString> &label)
{
    if (attachment.isEmpty())
        return;
    // An empty string stands for a label taken away. For an attachment not finished yet the label
    // is held in m_early, which perLabel() does not count.
    if (m_labels.contains(attachment))
        m_labels.insert(attachment, label.value_or(QString()));
    else
        m_early.insert(attachment, label.value_or(QString()));
}

QHash<QString, int> TrailAttempts::perLabel() const
{
    QHash<QString, int> counts = m_unnamed;
    // Each attachment counts once, under its last label: two attachments now labelled X and one
    // unnamed attempt of X make 3.
    for (const QString &label : m_labels)
        if (!label.isEmpty())
            ++counts[label];
    return counts;
}

LabelDesk::Answer LabelDesk::give(const QString &line)
{
    Answer answer;
    const QString text = line.trimmed();
    if (text.isEmpty())
        return answer;
    // Tried first, so a text such as "12=AB" is a correction even when there is no attachment 12.
    if (const QRegularExpressionMatch match = CorrectionForm().match(text); match.hasMatch())
        return correct(match.captured(1).toInt(), match.captured(2).trimmed());

    answer.label = text;
    // Stands for each early return below; only a label placed or queued changes it.
    answer.verdict = Verdict::Refused;
    if (answer.reason = LabelRefusal(text); !answer.reason.isEmpty())
        return answer;
    // Only attachments on the bench are looked at, so a unit that left can come back under the
    // same label.
    if (const Entry *other = holder(text)) {
        answer.number = other->number;
        answer.reason = QStringLiteral("já é a etiqueta da ligação nº %1").arg(other->number);
        return answer;
    }
    if (m_waiting.contains(text)) {
        answer.reason = QStringLiteral("já espera o próximo modem");
        return answer;
    }
    if (Entry *entry = oldestUnlabelled()) {
        entry->label = text;
        // A unit labelled after its line was written: its attempt is
        // counted now.
        if (entry->finished)
            ++m_attempts[text];
        answer.verdict = Verdict::Placed;
        answer.number = entry->number;
        return answer;
    }
    // Reached only when no attachment on the bench lacks a label, so the limit never stops a label
    // that could be placed.
    if (m_waiting.size() >= kLabelsWaitingMax) {
        answer.reason = QStringLiteral("já há %1 etiquetas esperando modem").arg(kLabelsWaitingMax);
        return answer;
    }
    m_waiting << text;
    answer.verdict = Verdict::Waiting;
    return answer;
}

// Works on attachments that have left the bench too, since find() does not look at onBench.
LabelDesk::Answer LabelDesk::correct(int number, const QString &label)
{
    Answer answer;
    answer.verdict = Verdict::Refused;
    answer.label = label;
    answer.number = number;
    Entry *entry = find(number);
    if (!entry) {
        answer.number = 0;
        answer.reason = QStringLiteral("não há ligação nº %1 nesta bancada").arg(number);
        return answer;
    }
    if (label.isEmpty()) {
        answer.reason = QStringLiteral("falta a etiqueta depois de %1=").arg(number);
        return answer;
    }
    if (answer.reason = LabelRefusal(label); !answer.reason.isEmpty())
        return answer;
    answer.verdict = Verdict::Corrected;
    answer.replaced = entry->label;
    // The same label again is answered as corrected, but moves no count.
    if (entry->label == label)
        return answer;
    // The label is taken from the attachment on the bench that holds it, together with the attempt
    // counted for it if that one had finished.
    if (Entry *other = holder(label); other && other != entry) {
        other->label.reset();
        if (other->finished)
            --m_attempts[label];
        answer.displaced = other->number;
    }
    // Attachment 2 finished as A and corrected to B takes one from A and adds one to B. An
    // unfinished one moves no count: finish() will count it under the new label.
    if (entry->finished) {
        if (entry->label)
            --m_attempts[*entry->label];
        ++m_attempts[label];
    }
    entry->label = label;
    // Left in the queue, the label would go to the next modem as well.
    m_waiting.removeAll(label);
    return answer;
}

LabelDesk::Attached LabelDesk::attach()
{
    Entry entry;
    // Numbers are not reused, and entries stay in the list after leave(), so an old number still
    // finds its attachment.
    entry.number = m_next++;
    if (!m_waiting.isEmpty())
        entry.label = m_waiting.takeFirst();
    m_entries << entry;
    return {entry.number, entry.label};
}

// Gives which attempt of its label this is, or 0 when the number is unknown, already finished or
// unlabelled. An unlabelled one is counted later, by give() or correct().
int LabelDesk::finish(int number)
{
    Entry *entry = find(number);
    if (!entry || entry->finished)
        return 0;
    entry->finished = true;
    if (!entry->label)
        return 0;
    return ++m_attempts[*entry->label];
}

void LabelDesk::leave(int number)
{
    if (Entry *entry = find(number))
        entry->onBench = false;
}

std::optional<QString> LabelDesk::label(int number) const
{
    const Entry *entry = find(number);
    return entry ? entry->label : std::nullopt;
}

bool LabelDesk::finished(int number) const
{
    const Entry *entry = find(number);
    return entry && entry->finished;
}

bool LabelDesk::onBench(int number) const
{
    const Entry *entry = find(number);
    return entry && entry->onBench;
}

// Adds to the count, so the same history must be given once only. After 2 earlier attempts, the
// next finish() under that label returns 3.
void LabelDesk::countEarlier(const QString &label, int finishedAttachments)
{
    m_attempts[label] += finishedAttachments;
}

// The pointer is good only until attach() adds to the list.
LabelDesk::Entry *LabelDesk::find(int number)
{
    for (Entry &entry : m_entries)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

const LabelDesk::Entry *LabelDesk::find(int number) const
{
    for (const Entry &entry : m_entries)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

LabelDesk::Entry *LabelDesk::oldestUnlabelled()
{
    // Entries stand in the order of attachment, so the first match is the oldest.
    for (Entry &entry : m_entries)
        if (entry.onBench && !entry.label)
            return &entry;
    return nullptr;
}

LabelDesk::Entry *LabelDesk::holder(const QString &label)
{
    for (Entry &entry : m_entries)
        if (entry.onBench && entry.label == label)
            return &entry;
    return nullptr;
}

} // namespace cli
