// Which attachment a label scanned or typed at the bench goes to: the
// oldest on the bench without one, else the next to appear; a correction by
// the attachment's number; what is refused, and the attempts counted per
// label.

#include "station/labeldesk.h"

#include <QTest>

using namespace cli;

namespace
{

// Runs one step against the desk and says what came of it:
//   "+"   an attachment appears:            "N" or "N LABEL" (the label that waited)
//   "-N"  attachment N is taken out:        ""
//   "!N"  attachment N's line is written:   "attempt K"
//   else  a line given:                     "ignored", "placed N", "waiting",
//         "corrected N", "corrected N was OLD", "... displaced M", "refused",
//         "refused N" (N: the attachment that has it)
QString Step(LabelDesk &desk, const QString &step)
{
    // The plus sign has to be caught before the general case, or it would be handed to the desk as
    // a label.
    if (step == u"+") {
        const LabelDesk::Attached attached = desk.attach();
        return QString::number(attached.number) +
               (attached.label ? QLatin1Char(' ') + *attached.label : QString());
    }
    // The pattern is anchored at both ends, so AB-1 is still a label. A label made of a dash or an
    // exclamation mark and digits alone cannot be given through Step.
    static const QRegularExpression control(QStringLiteral(R"(^([-!])(\d+)$)"));
    if (const QRegularExpressionMatch match = control.match(step); match.hasMatch()) {
        const int number = match.captured(2).toInt();
        // finish() gives the attempt's number for the label, or 0 when the attachment has no
        // label.
        if (match.captured(1) == u"!")
            return QStringLiteral("attempt %1").arg(desk.finish(number));
        // Leaving yields an empty text instead of nothing, so the results keep one entry for each
        // step.
        desk.leave(number);
        return {};
    }
    const LabelDesk::Answer answer = desk.give(step);
    switch (answer.verdict) {
    case LabelDesk::Verdict::Ignored:
        return QStringLiteral("ignored");
    case LabelDesk::Verdict::Waiting:
        return QStringLiteral("waiting");
    case LabelDesk::Verdict::Placed:
        return QStringLiteral("placed %1").arg(answer.number);
    case LabelDesk::Verdict::Refused:
        // The number 0 means that no attachment is concerned, as with a label that is still
        // waiting.
        return answer.number == 0 ? QStringLiteral("refused")
                                  : QStringLiteral("refused %1").arg(answer.number);
    case LabelDesk::Verdict::Corrected:
        // The two additions are independent. "was" tells the label this attachment had before;
        // "displaced" names another attachment that lost the label to it, with 0 for none.
        return QStringLiteral("corrected %1").arg(answer.number) +
               (answer.replaced ? QStringLiteral(" was ") + *answer.replaced : QString()) +
               (answer.displaced ? QStringLiteral(" displaced %1").arg(answer.displaced)
                                 : QString());
    }
    // Reached for a value outside the named verdicts; the empty text would then differ from the
    // expected answer.
    return {};
}

} // namespace

class TestLabelDesk : public QObject
{
    Q_OBJECT

private slots:
    // Each row: the steps in order, and what each one gave.
    void rule_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("results");

        // Order of arrival decides, not the latest arrival: ABC goes to 1, and DEF to 2 because 1
        // is now taken.
        QTest::newRow("oldest without a label first")
            << QStringList{"+", "+", "ABC", "DEF"} << QStringList{"1", "2", "placed 1", "placed 2"};
        // Writing the line does not take attachment 1 off the bench. It is still older than 2 and
        // without a label, so ABC goes there.
        QTest::newRow("a unit done and still plugged in is on the bench")
            << QStringList{"+", "!1", "+", "ABC"} << QStringList{"1", "attempt 0", "2", "placed 1"};
        QTest::newRow("a unit taken out takes no label")
            << QStringList{"+", "+", "-1", "ABC"} << QStringList{"1", "2", "", "placed 2"};
        // ABC fills attachment 1, so DEF and GHI queue. They are handed out in the order they were
        // scanned: DEF to 2, GHI to 3.
        QTest::newRow("scanned before the unit is plugged in: waits for the next")
            << QStringList{"+", "ABC", "DEF", "GHI", "+", "+"}
            << QStringList{"1", "placed 1", "waiting", "waiting", "2 DEF", "3 GHI"};
        QTest::newRow("blank lines are ignored")
            << QStringList{"+", "", "   ", "\t \r", "ABC"}
            << QStringList{"1", "ignored", "ignored", "ignored", "placed 1"};
        // The second ABC is refused as belonging to 1, which shows that the label was stored
        // without its blanks and carriage return.
        QTest::newRow("blanks around a label are no part of it")
            << QStringList{"+", "  ABC \r", "ABC"} << QStringList{"1", "placed 1", "refused 1"};
        // The repeated scan must not slip on to attachment 2, which stays free and takes DEF.
        QTest::newRow("scanned twice, labels no second unit")
            << QStringList{"+", "+", "ABC", "ABC", "DEF"}
            << QStringList{"1", "2", "placed 1", "refused 1", "placed 2"};
        // The waiting label is not queued twice. The refusal has no number because no attachment
        // holds it yet.
        QTest::newRow("scanned twice before plugging")
            << QStringList{"ABC", "ABC", "+"} << QStringList{"waiting", "refused", "1 ABC"};
        // Moving ABC to 2 leaves 1 without a label, so the later 1=XYZ reports no "was".
        QTest::newRow("a correction replaces the label")
            << QStringList{"+", "+", "ABC", "2=ABC", "1=XYZ"}
            << QStringList{"1", "2", "placed 1", "corrected 2 displaced 1", "corrected 1"};
        // An attachment stays known after it is taken out, so its label can still be put right.
        QTest::newRow("a correction with blanks, of a unit already out")
            << QStringList{"+", "ABC", "!1", "-1", " 1 = DEF "}
            << QStringList{"1", "placed 1", "attempt 1", "", "corrected 1 was ABC"};
        // DEF was meant for the next unit. Once the correction gives it to 1 it must leave the
        // queue, or attachment 2 would get the same label.
        QTest::newRow("a correction takes a label off the waiting list")
            << QStringList{"+", "ABC", "DEF", "1=DEF", "+"}
            << QStringList{"1", "placed 1", "waiting", "corrected 1 was ABC", "2"};
        // Attachment 7 never appeared, so its refusal names no number. Attachment 1 exists, and
        // its refusal names it; blanks alone count as no label.
        QTest::newRow("a correction of no attachment, or with no label")
            << QStringList{"+", "7=ABC", "1=", "1=  "}
            << QStringList{"1", "refused", "refused 1", "refused 1"};
        // A tab at the ends is trimmed, but one inside the label is refused. None of the refused
        // lines uses up attachment 1, which then takes ABC.
        QTest::newRow("a control character, a bidirectional override, a line separator")
            << QStringList{"+", "AB\x1b[2JC", u"AB\u202eC"_qs, u"AB\u2028C"_qs, "A\tB", "ABC"}
            << QStringList{"1", "refused", "refused", "refused", "refused", "placed 1"};
        // The line of 65 comes first to show that it leaves attachment 1 free for the line of 64.
        QTest::newRow("64 characters are a label, 65 are not")
            << QStringList{"+", QString(65, QLatin1Char('x')), QString(64, QLatin1Char('x'))}
            << QStringList{"1", "refused", "placed 1"};
        // The last character takes two UTF-16 units in a QString. Judging the units one at a time
        // would meet surrogates, not the printable character they form.
        QTest::newRow("accents and a character beyond the first plane are printable")
            << QStringList{"+", "+", u"LOTE-Ç-ã"_qs, u"A\U0001F600"_qs}
            << QStringList{"1", "2", "placed 1", "placed 2"};
        // The count follows the label across attachments. Each unit is taken out before ABC is
        // given again, since a label still on the bench would be refused.
        QTest::newRow("attempts per label, this bench's own")
            << QStringList{"+", "ABC", "!1", "-1", "+", "ABC", "!2", "-2", "+", "ABC", "!3"}
            << QStringList{"1", "placed 1", "attempt 1", "", "2", "placed 2", "attempt 2", "",
                           "3", "placed 3", "attempt 3"};
        // The line is written with no label, hence 0, but ABC given afterwards counts that attempt
        // as its first. Attachment 2 therefore finishes as attempt 2.
        QTest::newRow("a label given after the line was written counts its attempt")
            << QStringList{"+", "!1", "ABC", "+", "ABC", "-1", "ABC", "!2"}
            << QStringList{"1", "attempt 0", "placed 1", "2", "refused 1", "", "placed 2",
                           "attempt 2"};
        // Attachment 1 finishes as the first attempt of ABC. The correction takes that attempt
        // from ABC and gives it to DEF, so 2 finishes DEF as attempt 2 and 3 finishes ABC as
        // attempt 1.
        QTest::newRow("a corrected label moves the attempt")
            << QStringList{"+", "ABC", "!1", "1=DEF", "-1", "+", "DEF", "!2", "+", "ABC", "!3"}
            << QStringList{"1", "placed 1", "attempt 1", "corrected 1 was ABC", "", "2",
                           "placed 2", "attempt 2", "3", "placed 3", "attempt 1"};
    }
    void rule()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, results);
        // A new desk for each row, since numbers, queue and attempts would otherwise carry over
        // and the numbering would not start at 1.
        LabelDesk desk;
        QStringList got;
        for (const QString &step : std::as_const(steps))
            got << Step(desk, step);
        QCOMPARE(got, results);
    }

    // The trail's earlier attempts count before the bench's own; a label
    // waits at most so many at once.
    void earlierAttemptsAndWaitingBound()
    {
        LabelDesk desk;
        desk.countEarlier(QStringLiteral("ABC"), 2);
        QCOMPARE(desk.give(QStringLiteral("ABC")).verdict, LabelDesk::Verdict::Waiting);
        const int number = desk.attach().number;
        QCOMPARE(desk.label(number), std::optional<QString>(QStringLiteral("ABC")));
        // Two earlier attempts and this one make 3. Finishing the same attachment again gives 0
        // and is not counted as another attempt.
        QCOMPARE(desk.finish(number), 3);
        QCOMPARE(desk.finish(number), 0);
        // The attachment on the bench already has ABC, so these labels all have to wait. ABC
        // itself left the queue on attaching, so the full number fits and the next one is refused.
        for (int i = 0; i < kLabelsWaitingMax; ++i)
            QCOMPARE(desk.give(QStringLiteral("W%1").arg(i)).verdict, LabelDesk::Verdict::Waiting);
        const LabelDesk::Answer over = desk.give(QStringLiteral("W-extra"));
        QCOMPARE(over.verdict, LabelDesk::Verdict::Refused);
        QVERIFY2(over.reason.contains(QStringLiteral("esperando modem")), qPrintable(over.reason));
    }

    // A trail's attempts: each finished attachment counts for its newest
    // label. Lines: "f ID LABEL" (a finished line; "-" for no label, ID "-"
    // for a line of an older form), "l ID LABEL" (a label line; "-" for a
    // label taken off).
    void trailAttempts_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("counts");
        QTest::newRow("finished lines")
            << QStringList{"f a1 SN-1", "f a2 SN-1", "f a3 SN-2", "f a4 -"} << "SN-1=2 SN-2=1";
        // The label line reaches back to the finished a1, so it counts as SN-1 together with a2.
        QTest::newRow("a label given after the finished line")
            << QStringList{"f a1 -", "l a1 SN-1", "f a2 SN-1"} << "SN-1=2";
        // The label has to vanish from the result; an entry with a count of 0 would show as SN-1=0
        // and fail.
        QTest::newRow("a label taken off by a correction")
            << QStringList{"f a1 SN-1", "l a1 -"} << "";
        // The attachment counts once, under SN-3, and the two labels before it keep nothing.
        QTest::newRow("a label corrected, twice")
            << QStringList{"f a1 SN-1", "l a1 SN-2", "l a1 SN-3"} << "SN-3=1";
        // Lines without an ID cannot be told to be the same attachment, so each labelled one
        // counts by itself.
        QTest::newRow("lines of an older form")
            << QStringList{"f - SN-1", "f - SN-1", "f - -"} << "SN-1=2";
        // The label line wins even when it is read first: the finished line's own SN-1 does not
        // replace SN-9.
        QTest::newRow("a label line before its finished line")
            << QStringList{"l a1 SN-9", "f a1 SN-1"} << "SN-9=1";
        QTest::newRow("a label line of no finished attachment") << QStringList{"l a9 SN-9"} << "";
    }
    void trailAttempts()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, counts);
        TrailAttempts attempts;
        for (const QString &line : std::as_const(lines)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            // The dash becomes an empty ID, which stands for a line that names no attachment.
            const QString id = parts.at(1) == u"-" ? QString() : parts.at(1);
            if (parts.at(0) == u"f")
                attempts.finished(id, parts.at(2) == u"-" ? std::nullopt
                                                          : std::optional<QString>(parts.at(2)));
            else
                attempts.relabelled(id, parts.at(2) == u"-" ? std::nullopt
                                                            : std::optional<QString>(parts.at(2)));
        }
        QStringList got;
        // Kept in a variable because the loop's begin and end must come from the same hash.
        const QHash<QString, int> perLabel = attempts.perLabel();
        for (auto it = perLabel.cbegin(); it != perLabel.cend(); ++it)
            got << it.key() + QLatin1Char('=') + QString::number(it.value());
        // QHash has no fixed order, so the entries are sorted to match the expected text.
        got.sort();
        QCOMPARE(got.join(QLatin1Char(' ')), counts);
    }

    // A refusal says why in words the operator reads.
    void refusalsInWords_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reason");
        QTest::newRow("control") << "AB\x07" << "tem um caractere que não se imprime";
        // The message gives both the length found and the limit, so the row pins both numbers.
        QTest::newRow("long") << QString(80, QLatin1Char('9'))
                              << "tem 80 caracteres; uma etiqueta tem no máximo 64";
        QTest::newRow("fine") << "SN-000123" << "";
    }
    void refusalsInWords()
    {
        QFETCH(QString, label);
        QFETCH(QString, reason);
        const QString said = LabelRefusal(label);
        // An empty reason means the label is accepted. It needs its own test because every text
        // starts with the empty string, and any refusal would pass.
        QVERIFY2(reason.isEmpty() ? said.isEmpty() : said.startsWith(reason), qPrintable(said));
    }
};

// No application object is made; the tests call the desk directly and wait for no events.
QTEST_APPLESS_MAIN(TestLabelDesk)
#include "tst_labeldesk.moc"
