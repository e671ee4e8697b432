// The provisioning bench's audit trail: lines written whole, read back
// whatever a crash left, and shown as a table and as CSV.

#include "station/attachmentoutcome.h"
#include "station/auditfilter.h"
#include "station/audittrail.h"
#include "station/jsonlinesstore.h"
#include "station/trailfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace cli;

namespace
{

// The result picks the whole shape of the record: "ok" gives exit code 0, no error and a Pass
// outcome, and any other text gives code 8, an error text and Fail. A test that needs another
// pairing must set the members itself, as the table test does for "already_held", which would
// otherwise carry code 8.
AuditRecord Sample(const QString &result = QStringLiteral("ok"))
{
    AuditRecord record;
    record.id = QStringLiteral("9b1c2d3e-0000-4000-8000-00000000000f");
    record.attachment = QStringLiteral("5a6b7c8d-0000-4000-8000-0000000000a1");
    record.started = QDateTime(QDate(2026, 12, 15), QTime(9, 14, 3, 120), Qt::UTC);
    // The end is the start plus the same 15380 ms kept as the duration: 09:14:03.120 + 15.380 s =
    // 09:14:18.500, the text the line tests expect. Change one of the two figures and the record
    // contradicts itself.
    record.ended = record.started.addMSecs(15380);
    record.durationMs = 15380;
    record.port = QStringLiteral("/dev/ttyUSB0");
    record.host = QStringLiteral("bancada-2");
    record.profileName = QStringLiteral("frota.json");
    record.profileSha256 = QString(64, QLatin1Char('a'));
    // The settings are given as raw text, and two of them are not in their plainest form: "1" is
    // written to JSON as true and comes back as "true", and "00080" comes back as "80". The server
    // value begins with an equals sign so that the CSV test has a formula to defuse.
    record.before = WireSettings{{Setting::Dns, QStringLiteral("1")},
                                 {Setting::Server, QStringLiteral("=cmd|' /C calc'!A0")},
                                 {Setting::Port, QStringLiteral("00080")}};
    // Port is left out here and Idle is left out of before, so a reader that filled in missing
    // settings, or mixed up the two sets, would be caught.
    record.after = WireSettings{{Setting::Dns, QStringLiteral("0")},
                                {Setting::Server, QStringLiteral("10.0.0.1")},
                                {Setting::Idle, QStringLiteral("15")}};
    record.result = result;
    record.exitCode = result == u"ok" ? 0 : 8;
    record.error = result == u"ok" ? QString() : QStringLiteral("gravado em parte (\"x\", y)");
    record.outcome = result == u"ok" ? AttachmentOutcome::Pass : AttachmentOutcome::Fail;
    return record;
}

// The started line of Sample()'s attachment.
AuditStart SampleStart()
{
    AuditStart start;
    // A line's id is its own and differs from the finished record's, ending in 0e against 0f. What
    // ties the two lines together is the attachment, copied from Sample() below so that the pair
    // cannot drift apart.
    start.id = QStringLiteral("9b1c2d3e-0000-4000-8000-00000000000e");
    start.attachment = Sample().attachment;
    start.started = Sample().started;
    start.port = QStringLiteral("/dev/ttyUSB0");
    start.host = QStringLiteral("bancada-2");
    start.station = QStringLiteral("bancada-2");
    start.version = QStringLiteral("1.0.5.0");
    start.profileName = QStringLiteral("frota.json");
    start.profileSha256 = QString(64, QLatin1Char('a'));
    return start;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// check the content they expect and not merely that the call returned.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another with _data added fills
// the table whose rows that other one runs through. The two names must be changed together. The
// tests share no members: those that touch the disk make their own temporary folder, so they can
// run alone or in any order.
class TestAuditTrail : public QObject
{
    Q_OBJECT

private slots:
    // The order of members is checked on the raw bytes, because QJsonObject keeps its keys sorted
    // and would hide it. The parsed object serves only for counting the members and checking their
    // types.
    void lineIsOneObjectInTheDocumentedOrder()
    {
        const QByteArray line = AuditLine(Sample());
        QVERIFY(line.endsWith('\n'));
        // One newline in all, together with the one at the end, means none inside the object. The
        // readers depend on this, since they take a newline as the end of a record.
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.startsWith(
            "{\"started\":\"2026-12-15T09:14:03.120Z\",\"ended\":\"2026-12-15T09:14:18.500Z\","
            "\"duration_ms\":15380,\"port\":\"/dev/"
            "ttyUSB0\",\"host\":\"bancada-2\",\"profile\":\"frota.json\","));
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // Members with nothing to say are still written, as null or as empty text, so the count
        // stays at 25 for this sparse record. Adding a member to the line means changing this
        // number.
        QCOMPARE(object.keys().size(), 25);
        // The second form's members after the first's, and the third's after
        // those, so that a line of any form starts the same.
        QVERIFY(line.contains(",\"schema\":3,\"version\":\"\",\"station\":\"\","
                              "\"operator\":null,\"slot\":null,\"adapter\":null,"
                              "\"id\":\"9b1c2d3e-0000-4000-8000-00000000000f\","
                              "\"record\":\"finished\","
                              "\"attachment\":\"5a6b7c8d-0000-4000-8000-0000000000a1\","
                              "\"outcome\":\"pass\",\"label\":null,\"attempt\":null}\n"));
        // The defaults passed to these conversions are chosen to differ from the expected values.
        // If dns were written as the text "1", toBool(false) would give false. An idle written as
        // text would give 0 instead of 15, and a missing exit code would give -1 and not pass for
        // the 0 of a success.
        QCOMPARE(object.value(u"before").toObject().value(u"dns").toBool(false), true);
        QCOMPARE(object.value(u"after").toObject().value(u"idle").toInt(), 15);
        QCOMPARE(object.value(u"exit_code").toInt(-1), 0);

        AuditRecord unread = Sample();
        unread.before.reset();
        unread.after.reset();
        const QJsonObject nulls = QJsonDocument::fromJson(AuditLine(unread)).object();
        // A missing member reads as undefined, for which isNull() is false. These checks therefore
        // prove that settings never read are written as an explicit null, not dropped from the
        // line.
        QVERIFY(nulls.value(u"before").isNull());
        QVERIFY(nulls.value(u"after").isNull());
    }

    // What a record says of its bench comes back as it was written, outside
    // text whole; a line of the first form reads with none of it.
    void benchAndAdapterReadBackWhole()
    {
        AuditRecord record = Sample();
        record.version = QStringLiteral("1.0.5.0");
        record.station = QStringLiteral("bancada \"2\"");
        // The operator's name carries what could do harm in one of the outputs: an escape sequence
        // for a terminal, U+2028, which some readers take for a line break, and a quote that JSON
        // and CSV must each escape in their own way.
        record.operatorName = QStringLiteral("Ana\x1b[2J\u2028\"");
        record.slot = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
        record.adapter = AuditAdapter{QStringLiteral("1a86"), QStringLiteral("7523"), QString(),
                                      QStringLiteral("QinHeng\x07"), QStringLiteral("USB Serial")};
        const QByteArray line = AuditLine(record);
        QCOMPARE(line.count('\n'), 1);
        // Reading the file straight to a terminal must not set off the control characters, so they
        // may stand in the line only in their JSON escapes. The entry read back below still holds
        // the real characters.
        QVERIFY2(!line.contains('\x1b') && !line.contains('\x07'), line.constData());
        QVERIFY(line.contains(
            ",\"adapter\":{\"vendor_id\":\"1a86\",\"product_id\":\"7523\",\"serial_number\":null,"
            "\"manufacturer\":\"QinHeng\\u0007\",\"description\":\"USB Serial\"},\"id\":"));
        // AuditLine() ends its text with a newline and AuditEntryOf() is given one line without
        // it, so the tests take off the last byte before reading a line back.
        const std::optional<AuditEntry> entry = AuditEntryOf(line.chopped(1));
        QVERIFY(entry);
        QCOMPARE(entry->schema, 3);
        QCOMPARE(entry->version, record.version);
        // The record's station is plain text but the entry's is optional, so that a line written
        // before the member existed can be told from one whose station is empty.
        QCOMPARE(entry->station, std::optional<QString>(record.station));
        QCOMPARE(entry->operatorName, record.operatorName);
        QCOMPARE(entry->slot, record.slot);
        QCOMPARE(entry->adapter.manufacturer, record.adapter->manufacturer);
        QCOMPARE(entry->adapter.serialNumber, QString());
        // The table shows none of it; the CSV all of it, whole.
        QVERIFY(AuditCsvRow(*entry).contains("\"bancada \"\"2\"\"\",\"Ana\x1b[2J\u2028\"\"\""));

        // A line of the first form has no schema member at all, and that absence is what makes it
        // read as 1. It has no outcome either: the "pass" in its CSV row is worked out from the
        // result "ok" and the code 0.
        const QByteArray old =
            "{\"started\":\"2026-12-15T09:14:03.120Z\",\"port\":\"/dev/ttyUSB0\","
            "\"host\":\"bancada-2\",\"result\":\"ok\",\"exit_code\":0}";
        const std::optional<AuditEntry> first = AuditEntryOf(old);
        QVERIFY(first);
        QCOMPARE(first->schema, 1);
        QCOMPARE(first->host, QStringLiteral("bancada-2"));
        QVERIFY(!first->station && !first->operatorName);
        QCOMPARE(first->version, QString());
        // What the old line lacks becomes empty fields, not missing ones, so its row lines up with
        // the header. After the schema come nine empty fields for the version, station, operator,
        // slot and the five members of the adapter, then the outcome, then three more for the
        // attachment, label and attempt.
        QVERIFY(AuditCsvRow(*first).endsWith(
            "\"1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"pass\",\"\",\"\",\"\"\r\n"));
    }

    // A label line in its documented order reads back as one, its label a
    // text or, taken off by a correction, null.
    void labelLineReadsBack_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        // The literal is split because a hexadecimal escape takes in all the hexadecimal digits
        // that follow. Written in one piece, \x1b1 would be a single character and not an escape
        // followed by the digit 1.
        QTest::newRow("given") << std::optional<QString>(QStringLiteral("SN-\x1b" "1"));
        QTest::newRow("taken off") << std::optional<QString>();
    }
    // A label line puts its id and kind first, unlike a finished line, which begins with its start
    // time. The test sets no id of its own and looks for whatever the new object holds. The middle
    // of the line is checked only by reading it back.
    void labelLineReadsBack()
    {
        QFETCH(std::optional<QString>, label);
        AuditLabel given;
        given.attachment = NewRecordId();
        given.label = label;
        given.at = QDateTime(QDate(2026, 12, 15), QTime(9, 20), Qt::UTC);
        given.station = QStringLiteral("bancada-2");
        const QByteArray line = AuditLine(given);
        QVERIFY2(line.startsWith("{\"id\":\"" + given.id.toLatin1() +
                                 "\",\"record\":\"label\",\"attachment\":\""),
                 line.constData());
        QVERIFY2(line.endsWith(",\"at\":\"2026-12-15T09:20:00.000Z\",\"station\":\"bancada-2\","
                               "\"operator\":null,\"schema\":3}\n"),
                 line.constData());
        const std::optional<AuditEntry> entry = AuditEntryOf(line.chopped(1));
        QVERIFY(entry);
        QCOMPARE(entry->kind, AuditKind::Label);
        QCOMPARE(entry->attachment, given.attachment);
        // The comparison is between optionals, so a label taken off must come back as no value. An
        // empty text would fail here.
        QCOMPARE(entry->label, label);
    }

    // A unit's label and its attempt, read from a line that has them: shown
    // in the table (escaped, the attempt from the second on), chosen by
    // --label whole, case and all; a line without one is of no unit.
    void labelShownAndChosen_data()
    {
        QTest::addColumn<QString>("label");
        // The letters of the entries the filter should let through, in list order. Empty means
        // that it should let none through.
        QTest::addColumn<QString>("shown");
        QTest::newRow("the first unit") << "SN-1" << "1";
        QTest::newRow("another case") << "sn-1" << "";
        QTest::newRow("a prefix") << "SN" << "";
        QTest::newRow("the unit with a control character") << "SN-\x1b" "2" << "2";
    }
    void labelShownAndChosen()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        // The members are spliced in before the closing brace, so they must begin with a comma or
        // be empty. The result is dereferenced unchecked, so what is passed in has to make a line
        // that reads.
        const auto line = [](const QByteArray &members) {
            return *AuditEntryOf("{\"started\":\"2026-12-15T09:14:03.120Z\",\"port\":\"x\","
                                 "\"result\":\"ok\",\"exit_code\":0" +
                                 members + "}");
        };
        // The third entry has a label and an attempt of null and the fourth has neither member.
        // Both must behave alike: no label to show, and no match for any label asked for.
        const QList<std::pair<QChar, AuditEntry>> entries{
            {u'1', line(",\"label\":\"SN-1\",\"attempt\":3")},
            {u'2', line(",\"label\":\"SN-\\u001b2\",\"attempt\":1")},
            {u'N', line(",\"label\":null,\"attempt\":null")},
            {u'F', line("")}};
        // The attempt is shown only when it says something: 3 gives "SN-1 (3ª)", while the 1 of
        // the next entry adds nothing. Escaping is for display only, since the filter below is
        // matched against the label with its real control character.
        QCOMPARE(AuditTableRow(entries[0].second).at(2), QStringLiteral("SN-1 (3ª)"));
        QCOMPARE(AuditTableRow(entries[1].second).at(2), QStringLiteral("SN-\\x1b2"));
        QCOMPARE(AuditTableRow(entries[2].second).at(2), QString());
        QCOMPARE(entries[0].second.attempt, std::optional<int>(3));
        QVERIFY(!entries[2].second.attempt && !entries[3].second.label);
        QCOMPARE(AuditTableHeaders().at(2), QStringLiteral("ETIQUETA"));
        // The other conditions of the filter stay unset, so the verdict on these entries depends
        // on the label alone.
        AuditFilter filter;
        filter.label = label;
        QString chosen;
        for (const auto &[name, entry] : entries)
            if (filter.judge(entry) == AuditFilter::Verdict::Shown)
                chosen += name;
        QCOMPARE(chosen, shown);
    }

    // A station or an operator is matched whole, case and all; a record
    // with none is of no station and no operator.
    void filterByStationAndOperator_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("operatorName");
        // Which of: Ana at bancada-1, nobody at bancada-1, a first-form line.
        QTest::addColumn<QString>("shown");
        QTest::newRow("a station") << "bancada-1" << QString() << "AN";
        QTest::newRow("a station's prefix") << "bancada" << QString() << "";
        QTest::newRow("another case") << "Bancada-1" << QString() << "";
        QTest::newRow("an operator") << QString() << "Ana"
                                     << "A";
        // Conditions set together must all hold. Ana's record meets both, the one without an
        // operator meets only the station, and in the next row the right name at another station
        // is not enough.
        QTest::newRow("both") << "bancada-1"
                              << "Ana"
                              << "A";
        QTest::newRow("an operator elsewhere") << "bancada-2"
                                               << "Ana"
                                               << "";
    }

    // The records go through AuditLine() and back before they are judged, so the filter sees what
    // a file would give it and a fault in writing the station or operator would show here too.
    void filterByStationAndOperator()
    {
        QFETCH(QString, station);
        QFETCH(QString, operatorName);
        QFETCH(QString, shown);
        AuditRecord ana = Sample();
        ana.station = QStringLiteral("bancada-1");
        ana.operatorName = QStringLiteral("Ana");
        AuditRecord nobody = ana;
        // No operator is written as null. The entry then has no name to compare, so a filter on an
        // operator leaves it out while a filter on the station still takes it.
        nobody.operatorName.reset();
        const QList<std::pair<QChar, AuditEntry>> entries{
            {u'A', *AuditEntryOf(AuditLine(ana).chopped(1))},
            {u'N', *AuditEntryOf(AuditLine(nobody).chopped(1))},
            {u'F', *AuditEntryOf("{\"started\":\"2026-12-15T09:14:03.120Z\",\"port\":\"x\","
                                 "\"result\":\"ok\",\"exit_code\":0}")}};
        AuditFilter filter;
        // An empty column means that this condition is not part of the row. Setting it anyway
        // would ask for an empty station, which is a different question from asking for none in
        // particular.
        if (!station.isEmpty())
            filter.station = station;
        if (!operatorName.isEmpty())
            filter.operatorName = operatorName;
        QString taken;
        for (const auto &[letter, entry] : entries)
            if (filter.judge(entry) == AuditFilter::Verdict::Shown)
                taken += letter;
        QCOMPARE(taken, shown);
    }

    // A line counts only once its newline is there. Whatever follows the last newline is torn and
    // is reported by the flag, not as damage, while a line that ended but cannot be read is listed
    // by its number, counted from 1. The store's test takes these same rows, so a case added here
    // is tried on both readers.
    void readerTakesWholeLinesOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("tornLast");
        QTest::addColumn<QList<int>>("damaged");
        const QByteArray line = AuditLine(Sample());
        const QByteArray torn = line.left(line.size() / 2);
        QTest::newRow("empty") << QByteArray() << 0 << false << QList<int>{};
        QTest::newRow("one line") << line << 1 << false << QList<int>{};
        QTest::newRow("three lines") << line + line + line << 3 << false << QList<int>{};
        QTest::newRow("torn last") << line + line + torn << 2 << true << QList<int>{};
        QTest::newRow("torn then appended")
            << line + torn + '\n' + line << 2 << false << QList<int>{2};
        QTest::newRow("blank lines") << "\n\n" + line + "\n" << 1 << false << QList<int>{};
        QTest::newRow("not an object") << "[1,2]\n\"x\"\n" + line << 1 << false << QList<int>{1, 2};
        // The length is given because the bytes start with a zero, at which a plain string would
        // end. The five bytes are one line with its newline, so they count as one damaged line.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\n", 5) << 0 << false << QList<int>{1};
        // The object is complete and would parse, but without its newline there is no telling that
        // the write was finished, so it is torn and not a record.
        QTest::newRow("no new line at all")
            << QByteArray("{\"result\":\"ok\"}") << 0 << true << QList<int>{};
        // Only finished lines are attachments; a started, a label or a shift
        // line, or one of a kind a later version added, is no damage. A line
        // that names a kind but lacks what that kind has is.
        const QByteArray label = "{\"id\":\"l\",\"record\":\"label\",\"attachment\":\"a\","
                                 "\"label\":\"A-17\",\"at\":\"2026-12-15T09:20:00.000Z\","
                                 "\"schema\":3}\n";
        const QByteArray shift = "{\"id\":\"s\",\"record\":\"shift\","
                                 "\"at\":\"2026-12-15T06:00:00.000Z\",\"schema\":3}\n";
        // A kind no reader here knows, under a higher schema number, must be passed over in
        // silence. Otherwise a trail written by a newer program would look damaged to an older
        // one.
        const QByteArray later = "{\"id\":\"x\",\"record\":\"calibration\",\"schema\":4}\n";
        QTest::newRow("every kind of line")
            << AuditLine(SampleStart()) + line + label + shift + later << 1 << false
            << QList<int>{};
        // The four lines before the good one each name a kind and fall short of it. The last has a
        // number where the name of the kind should be, which is damage and not an unknown kind.
        QTest::newRow("kinds without their members")
            << QByteArray("{\"record\":\"started\",\"port\":\"p\"}\n{\"record\":\"label\"}\n"
                          "{\"record\":\"shift\"}\n{\"record\":3}\n") +
                   line
            << 1 << false << QList<int>{1, 2, 3, 4};
    }
    void readerTakesWholeLinesOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, records);
        QFETCH(bool, tornLast);
        QFETCH(QList<int>, damaged);
        const AuditTrail trail = ReadAuditTrail(bytes);
        QCOMPARE(trail.records.size(), records);
        QCOMPARE(trail.tornLast, tornLast);
        QCOMPARE(trail.damagedLines, damaged);
    }

    // The store reads a file a line at a time, and takes each line as the
    // whole-trail reader does; a line past the limit is damage, read past
    // without being held.
    void storeReadsBackWholeLinesOnly_data()
    {
        // Called as a plain function, the other data slot adds its columns and rows to this test's
        // table. The rows below are about the length limit and so belong to the store only.
        readerTakesWholeLinesOnly_data();
        const QByteArray line = AuditLine(Sample());
        // Apart from its 5 MiB of text, this line has the members of a readable record, so only
        // its length can be the reason for refusing it.
        const QByteArray huge = QByteArray("{\"started\":\"") + QByteArray(5 * 1024 * 1024, 'x') +
                                "\",\"port\":\"p\",\"result\":\"ok\",\"exit_code\":0}\n";
        QTest::newRow("line past the limit") << line + huge + line << 2 << false << QList<int>{2};
        // Being too long does not turn an unfinished line into damage: with no newline at the end
        // it is still reported as torn, and the damage list stays empty.
        QTest::newRow("torn line past the limit")
            << line + huge.left(huge.size() - 1) << 1 << true << QList<int>{};
    }
    // The bytes are put in the file directly and not through the store, which would only write
    // whole lines. That is how the torn and damaged states are set up exactly.
    void storeReadsBackWholeLinesOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, records);
        QFETCH(bool, tornLast);
        QFETCH(QList<int>, damaged);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("auditoria.jsonl"));
        {
            // The inner block closes the file, and so flushes it, before the store opens the same
            // path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        JsonLinesStore store(path);
        QCOMPARE(store.openToRead(), QString());
        // Twice, as the table reads it: each pass starts from the first line.
        for (int pass = 0; pass < 2; ++pass) {
            int taken = 0;
            // The entries are handed to the callback one by one and the totals come back at the
            // end. Both are checked, so an entry counted but not delivered, or delivered twice, is
            // noticed.
            const AuditCounts counts = store.readBack([&taken](const AuditEntry &) { ++taken; });
            QCOMPARE(taken, records);
            QCOMPARE(counts.attachments, qint64(records));
            QCOMPARE(counts.tornLast, tornLast);
            QCOMPARE(counts.damaged, qint64(damaged.size()));
            QCOMPARE(counts.damagedLines, QList<qint64>(damaged.cbegin(), damaged.cend()));
        }
    }

    // What the bench appends to its store comes back as the entry the
    // readers show, value by value.
    void storeGivesBackWhatWasAppended()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder "trilha" does not exist yet, so open() has to make it before it can make the
        // file.
        JsonLinesStore store(dir.filePath(QStringLiteral("trilha/auditoria.jsonl")));
        QCOMPARE(store.open(), QString());
        AuditRecord unread = Sample(QStringLiteral("partial_write"));
        unread.after.reset();
        QCOMPARE(store.append(Sample()).error, QString());
        QCOMPARE(store.append(unread).error, QString());
        QCOMPARE(store.openToRead(), QString());
        QList<AuditEntry> entries;
        const AuditCounts counts =
            store.readBack([&entries](const AuditEntry &entry) { entries << entry; });
        QCOMPARE(entries.size(), 2);
        // Only the first record counts as written. The partial write is an attachment too, but its
        // result puts it elsewhere in the totals.
        QCOMPARE(counts.written, 1);
        const AuditEntry &ok = entries.at(0);
        QCOMPARE(ok.started, QStringLiteral("2026-12-15T09:14:03.120Z"));
        QCOMPARE(ok.ended, QStringLiteral("2026-12-15T09:14:18.500Z"));
        QCOMPARE(ok.durationMs, std::optional<double>(15380));
        QCOMPARE(ok.port, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(ok.host, QStringLiteral("bancada-2"));
        QCOMPARE(ok.profileName, QStringLiteral("frota.json"));
        QCOMPARE(ok.profileSha256, QString(64, QLatin1Char('a')));
        QCOMPARE(ok.result, QStringLiteral("ok"));
        QCOMPARE(ok.exitCode, std::optional<int>(0));
        // These are the values after the trip through JSON, not the texts of Sample(): "1" was
        // stored as a boolean and "00080" as a number. Code that compares an entry with raw
        // settings has to allow for this.
        QCOMPARE(ok.before.value(Setting::Dns), QStringLiteral("true"));
        QCOMPARE(ok.before.value(Setting::Port), QStringLiteral("80"));
        QCOMPARE(ok.after.value(Setting::Idle), QStringLiteral("15"));
        QVERIFY(!ok.after.contains(Setting::Port));
        const AuditEntry &partial = entries.at(1);
        QCOMPARE(partial.exitCode, std::optional<int>(8));
        QCOMPARE(partial.error, QStringLiteral("gravado em parte (\"x\", y)"));
        // The entry's settings are a plain map, so an after that was written as null shows up as
        // an empty one.
        QVERIFY(partial.after.isEmpty());
    }

    // An attachment whose start the store holds with no end (a power cut, or
    // a bench still at it) is read back after the others, as aborted, with
    // what its start says; label and shift lines are neither attachments nor
    // damage.
    void storeShowsAStartWithoutEndAsAborted()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        JsonLinesStore store(dir.filePath(QStringLiteral("auditoria.jsonl")));
        QCOMPARE(store.open(), QString());
        AuditStart unended = SampleStart();
        // Only the attachment is changed, so both started lines carry the same id. If the store
        // paired starts and ends by id instead of by attachment, this test would not get its two
        // entries.
        unended.attachment = QStringLiteral("5a6b7c8d-0000-4000-8000-0000000000b2");
        unended.port = QStringLiteral("/dev/ttyUSB1");
        unended.label = QStringLiteral("A-17");
        AuditShift shift;
        shift.at = Sample().started;
        QCOMPARE(store.appendStarted(unended).error, QString());
        QCOMPARE(store.appendStarted(SampleStart()).error, QString());
        QCOMPARE(store.appendShift(shift).error, QString());
        // This is the end of the second start only. The file now holds two starts, a shift and one
        // finished line, so one attachment is complete and the other, ending in b2, is left open.
        QCOMPARE(store.append(Sample()).error, QString());
        QCOMPARE(store.openToRead(), QString());
        QList<AuditEntry> entries;
        const AuditCounts counts =
            store.readBack([&entries](const AuditEntry &entry) { entries << entry; });
        QCOMPARE(entries.size(), 2);
        QCOMPARE(counts.attachments, 2);
        QCOMPARE(counts.damaged, 0);
        QCOMPARE(counts.of(AttachmentOutcome::Pass), 1);
        QCOMPARE(counts.of(AttachmentOutcome::Aborted), 1);
        // The unended attachment was the first to be written yet comes second. Whether a start has
        // no end is known only once the whole file has been read, so such entries follow the
        // finished ones.
        QCOMPARE(entries.at(0).attachment, Sample().attachment);
        const AuditEntry &aborted = entries.at(1);
        // No finished line exists for this attachment. The entry is made from its start and given
        // the finished kind, so the table, the filter and the totals need no case of their own for
        // it.
        QCOMPARE(aborted.kind, AuditKind::Finished);
        QCOMPARE(aborted.attachment, unended.attachment);
        QCOMPARE(aborted.port, unended.port);
        QCOMPARE(aborted.label, unended.label);
        QCOMPARE(aborted.started, QStringLiteral("2026-12-15T09:14:03.120Z"));
        QCOMPARE(aborted.result, QStringLiteral("aborted"));
        QCOMPARE(aborted.outcome, AttachmentOutcome::Aborted);
        QCOMPARE(AuditTableRow(aborted).at(5), QStringLiteral("sem fim registrado"));
        // The shift was the third line appended, hence index 2. Its id was not set by the test, so
        // only the presence of the member is checked.
        const QList<QByteArray> lines = ReadAll(dir.filePath(QStringLiteral("auditoria.jsonl")))
                                            .split('\n');
        QVERIFY(lines.at(2).startsWith("{\"id\":\"") &&
                lines.at(2).contains(",\"record\":\"shift\",\"at\":\"2026-12-15T09:14:03.120Z\","
                                     "\"station\":\"\",\"operator\":null,\"schema\":3}"));
    }

    // A shift's counts in words, as the bench shows them when it starts.
    void shiftCountsInWords_data()
    {
        // Four counts in the order of the AttachmentOutcome values: pass, fail, error, aborted.
        // The test turns each position into an outcome, so reordering the enumeration would change
        // what the rows mean.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("text");
        QTest::newRow("a shift under way")
            << QList<int>{3, 1, 0, 1} << "3 OK, 1 falhou, 0 erro da bancada, 1 interrompido";
        QTest::newRow("a new shift") << QList<int>{0, 0, 0, 0}
                                     << "0 OK, 0 falhou, 0 erro da bancada, 0 interrompido";
        // The plural begins at two. In these words zero takes the singular, as in "0 falhou"
        // above, and "OK" does not change at all.
        QTest::newRow("many of each")
            << QList<int>{120, 2, 3, 4} << "120 OK, 2 falharam, 3 erros da bancada, 4 interrompidos";
    }
    void shiftCountsInWords()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QString, text);
        // The counts are built up by calling count() once for each attachment, as they would grow
        // over a shift. The list in each row must have as many numbers as there are outcomes.
        OutcomeCounts shift;
        for (int i = 0; i < kAttachmentOutcomes; ++i)
            for (int n = 0; n < counts.at(i); ++n)
                shift.count(AttachmentOutcome(i));
        QCOMPARE(OutcomeCountsText(shift), text);
    }

    // Where the store cannot be read, it says why, for the audit's
    // message.
    void storeSaysWhyItCannotBeRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // An empty text means success here as it does for open(), so any text at all is a reason.
        // A missing file has fixed words; for the folder below, the test asks only that there be a
        // reason.
        QCOMPARE(JsonLinesStore(dir.filePath(QStringLiteral("nada.jsonl"))).openToRead(),
                 QStringLiteral("o arquivo não existe"));
        QVERIFY(!JsonLinesStore(dir.path()).openToRead().isEmpty());
    }

    // A crash can leave the file ending in half a line; the next record must
    // still come back whole, not glued to that piece.
    void appendAfterATornLineKeepsTheRecordWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("novo/pasta/auditoria.jsonl"));
        TrailFile trailFile;
        QCOMPARE(trailFile.open(path), QString());
        QCOMPARE(trailFile.append(AuditLine(Sample())).error, QString());
        {
            // A second handle adds 40 bytes without a newline while the trail file is still open.
            // The next append must therefore find the broken ending itself; a check made only on
            // opening would have passed already.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(AuditLine(Sample()).left(40));
        }
        QCOMPARE(trailFile.append(AuditLine(Sample(QStringLiteral("partial_write")))).error,
                 QString());
        const AuditTrail trail = ReadAuditTrail(ReadAll(path));
        QCOMPARE(trail.records.size(), 2);
        QCOMPARE(trail.records.last().value(u"result").toString(), QStringLiteral("partial_write"));
        QCOMPARE(trail.damagedLines, QList<int>{2});
        QVERIFY(!trail.tornLast);
    }

    // The refusal comes from open(), before there is anything to append. The message has to name
    // the path, so that whoever reads it knows which place was refused.
    void appendSaysWhyItFailed()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A folder where the file should be.
        const QString error = TrailFile().open(dir.path());
        QVERIFY2(error.contains(dir.path()), qPrintable(error));
        QVERIFY2(error.startsWith(QStringLiteral("o registro não pode ficar aí")),
                 qPrintable(error));
    }

    void csvIsOneQuotedRowPerAttachment()
    {
        AuditTrail trail;
        trail.records
            << QJsonDocument::fromJson(AuditLine(Sample())).object()
            << QJsonDocument::fromJson(AuditLine(Sample(QStringLiteral("partial_write")))).object();
        const QByteArray csv = AuditCsv(trail);
        // Splitting on the newline works as a row count because no field in these records holds
        // one. The carriage return of each CRLF stays at the end of its piece and is checked
        // below.
        const QList<QByteArray> rows = csv.split('\n');
        QCOMPARE(rows.size(), 4); // header, two rows, and the empty piece after the last CRLF
        QVERIFY(rows.last().isEmpty());
        for (qsizetype i = 0; i < 3; ++i)
            QVERIFY(rows.at(i).endsWith('\r'));
        QVERIFY(rows.at(0).startsWith("\"started\",\"ended\",\"port\",\"host\",\"profile\","));
        QVERIFY(rows.at(0).contains("\"dns_before\",\"server_before\","));
        QVERIFY(rows.at(0).contains("\"signal_after\""));
        // Quotes doubled, commas kept inside the quotes.
        QVERIFY(rows.at(2).contains("\"gravado em parte (\"\"x\"\", y)\""));
        // A value a spreadsheet would run as a formula is shown as text.
        QVERIFY(rows.at(1).contains("\"'=cmd|' /C calc'!A0\""));
        // Every row has as many fields as the header (no field holds a comma
        // outside its quotes here).
        const auto fields = [](const QByteArray &row) { return row.count("\",\"") + 1; };
        QCOMPARE(fields(rows.at(1)), fields(rows.at(0)));
        QCOMPARE(fields(rows.at(2)), fields(rows.at(0)));
    }

    void tableShowsTotalsAndEscapesOutsideText()
    {
        AuditTrail trail;
        // Sample() gives any result but "ok" the code 8 and an error, which would contradict a
        // unit that already had the profile. Both are put right here so that it is totalled as
        // such and not as a failure.
        AuditRecord held = Sample(QStringLiteral("already_held"));
        // The port holds the sequence that sets a terminal's window title, from the escape to the
        // bell. The table goes to a terminal, so it must show the escape as the four characters
        // \x1b and never send it.
        held.port = QStringLiteral("/dev/tty\x1b]0;x\aUSB1");
        held.exitCode = 0;
        held.error.clear();
        trail.records
            << QJsonDocument::fromJson(AuditLine(Sample())).object()
            << QJsonDocument::fromJson(AuditLine(held)).object()
            << QJsonDocument::fromJson(AuditLine(Sample(QStringLiteral("partial_write")))).object();
        // The trail was put together by hand and not read from a file, so the flag is set directly
        // to bring out the table's note about the last line.
        trail.tornLast = true;
        const QString table = AuditTable(trail);
        QVERIFY2(!table.contains(QChar(0x1b)), qPrintable(table));
        QVERIFY(table.contains(QStringLiteral("\\x1b")));
        // 15380 ms is shown in seconds to one decimal: 15.38 rounds to 15.4.
        QVERIFY(table.contains(QStringLiteral("15.4 s")));
        QVERIFY2(
            table.contains(QStringLiteral("3 ligações: 1 gravado, 1 já com o perfil, 1 falhou")),
            qPrintable(table));
        QVERIFY(table.contains(QStringLiteral("a última linha está incompleta")));
    }

    // Each finished attachment falls in one of four classes, from its result
    // and exit code and, where the bench knows it, why a port was
    // unavailable.
    void outcomeOfAnAttachment_data()
    {
        QTest::addColumn<QString>("result");
        // -1: no valid exit code in the line.
        QTest::addColumn<int>("exitCode");
        // The cause travels through the table as a number and is turned back into the enumeration
        // just before the call. Unknown is what a line on its own can offer, since the cause is
        // known only where the attachment was run.
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("outcome");
        const int unknown = int(OutcomeCause::Unknown);
        const int lost = int(OutcomeCause::PortLost);
        const int unopened = int(OutcomeCause::PortNotOpened);
        const int bench = int(OutcomeCause::BenchFault);
        QTest::newRow("written and verified") << "ok" << 0 << unknown << "pass";
        QTest::newRow("held already") << "already_held" << 0 << unknown << "pass";
        QTest::newRow("refused") << "refused" << 6 << unknown << "fail";
        QTest::newRow("read back otherwise") << "mismatch" << 7 << unknown << "fail";
        QTest::newRow("written in part") << "partial_write" << 8 << unknown << "fail";
        QTest::newRow("silent to a command") << "no_answer" << 5 << unknown << "fail";
        QTest::newRow("a value the modem makes invalid") << "invalid_value" << 3 << unknown << "fail";
        // A missing label decides the matter whatever the code says. It fails with its own code
        // 10, with the 0 of a modem that was written and verified, and with no code at all.
        QTest::newRow("no label where one is required") << "no_label" << 10 << unknown << "fail";
        // As the bench writes it: the code the modem's verdict had.
        QTest::newRow("no label, the modem written and verified")
            << "no_label" << 0 << unknown << "fail";
        QTest::newRow("no label, a code that is none") << "no_label" << -1 << unknown << "fail";
        // The same result and code 4 lead to two classes, told apart by the cause alone. A port
        // lost during the work, or one with no cause given, is an interruption, while a port that
        // never opened is an error of the bench.
        QTest::newRow("a port gone under the write") << "port_unavailable" << 4 << lost << "aborted";
        QTest::newRow("a port gone, in an older line")
            << "port_unavailable" << 4 << unknown << "aborted";
        QTest::newRow("a port that would not open, or held by another program")
            << "port_unavailable" << 4 << unopened << "error";
        QTest::newRow("the unexpected") << "error" << 1 << unknown << "error";
        QTest::newRow("no thread") << "error" << 1 << bench << "error";
        // A fault of the bench outranks even a clean success: the modem may be fine, but "ok" with
        // code 0 still becomes an error.
        QTest::newRow("a record not kept") << "ok" << 0 << bench << "error";
        // A process stopped by a signal is commonly given the code 128 plus the signal's number:
        // 128 + 2 = 130 for Ctrl+C and 128 + 15 = 143 for SIGTERM.
        QTest::newRow("Ctrl+C") << "interrupted" << 130 << unknown << "aborted";
        QTest::newRow("SIGTERM") << "interrupted" << 143 << unknown << "aborted";
        QTest::newRow("begun and never ended") << "aborted" << -1 << unknown << "aborted";
        QTest::newRow("a code that is none, by its result")
            << "partial_write" << -1 << unknown << "fail";
        QTest::newRow("a code that is none, ok by its result") << "ok" << -1 << unknown << "pass";
        // Result and code must agree before an attachment passes. An "ok" with code 8 fails, and
        // so does a "partial_write" with code 0. Only when there is no valid code does the result
        // decide alone, as in the two rows above.
        QTest::newRow("an ok that is not one") << "ok" << 8 << unknown << "fail";
        QTest::newRow("a success whose result says otherwise")
            << "partial_write" << 0 << unknown << "fail";
        // With nothing to go on, the answer is a failure, so an unfamiliar line is never counted
        // as a unit that passed.
        QTest::newRow("nothing known") << "??" << -1 << unknown << "fail";
    }
    void outcomeOfAnAttachment()
    {
        QFETCH(QString, result);
        QFETCH(int, exitCode);
        QFETCH(int, cause);
        QFETCH(QString, outcome);
        const AttachmentOutcome found =
            OutcomeOf(result, exitCode < 0 ? std::nullopt : std::optional<int>(exitCode),
                      OutcomeCause(cause));
        QCOMPARE(OutcomeName(found), outcome);
        // The name must also lead back to the same outcome, because the reader has only the name
        // in the line to go by.
        QCOMPARE(OutcomeNamed(outcome), std::optional<AttachmentOutcome>(found));
    }

    // A line of the first or the second form reads as a finished line, its
    // outcome derived from its result and code; a line of the third takes
    // its own, unless it names none of the four.
    void olderLinesReadWithTheirOutcome_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("outcome");
        const QByteArray first = "{\"started\":\"2026-12-15T09:14:03.120Z\",\"port\":\"/dev/ttyUSB0\","
                                 "\"result\":\"%1\",\"exit_code\":%2}";
        // The closing brace is cut off so that further members can be added, then put back. The
        // extra text must therefore begin with a comma or be empty. The pattern is copied first
        // and stays intact for the next row.
        const auto older = [&first](const char *result, const char *code, const char *more) {
            QByteArray line = first;
            line.replace("%1", result).replace("%2", code);
            return line.chopped(1) + more + '}';
        };
        QTest::newRow("first form, ok") << older("ok", "0", "") << "pass";
        QTest::newRow("first form, written in part") << older("partial_write", "8", "") << "fail";
        QTest::newRow("second form, port gone")
            << older("port_unavailable", "4", ",\"schema\":2,\"station\":\"b\"") << "aborted";
        QTest::newRow("second form, interrupted")
            << older("interrupted", "130", ",\"schema\":2") << "aborted";
        QTest::newRow("second form, the unexpected") << older("error", "1", ",\"schema\":2")
                                                      << "error";
        // The line's own outcome wins over the one its result and code would give: "ok" with 0
        // would be a pass, but the bench wrote "error" and may have known more than these two
        // members say.
        QTest::newRow("third form, its own")
            << older("ok", "0", ",\"schema\":3,\"record\":\"finished\",\"outcome\":\"error\"")
            << "error";
        // An unknown name is not damage. It is set aside, and the outcome is worked out from "ok"
        // and 0 as it would be for an older line.
        QTest::newRow("third form, an outcome no version writes")
            << older("ok", "0", ",\"schema\":3,\"record\":\"finished\",\"outcome\":\"great\"")
            << "pass";
    }
    void olderLinesReadWithTheirOutcome()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, outcome);
        const std::optional<AuditEntry> entry = AuditEntryOf(line);
        QVERIFY2(entry, line.constData());
        QCOMPARE(entry->kind, AuditKind::Finished);
        QCOMPARE(OutcomeName(entry->outcome), outcome);
    }

    // An attachment's started line, in its order, and the finished line a
    // station appends for one found never ended: the start's members, no
    // end, no length, no code, and shown as such.
    void startedAndAbortedLines()
    {
        AuditStart start = SampleStart();
        start.operatorName = QStringLiteral("Ana");
        start.label = QStringLiteral("A-17");
        const QByteArray line = AuditLine(start);
        QCOMPARE(line.count('\n'), 1);
        // The whole line is compared at once, so a member added, dropped or moved fails here. Its
        // order is not that of a finished line: the id comes first and the schema last.
        QCOMPARE(line, QByteArray("{\"id\":\"9b1c2d3e-0000-4000-8000-00000000000e\","
                                  "\"record\":\"started\","
                                  "\"attachment\":\"5a6b7c8d-0000-4000-8000-0000000000a1\","
                                  "\"started\":\"2026-12-15T09:14:03.120Z\",\"port\":\"/dev/ttyUSB0\","
                                  "\"host\":\"bancada-2\",\"station\":\"bancada-2\","
                                  "\"operator\":\"Ana\",\"version\":\"1.0.5.0\",\"slot\":null,"
                                  "\"adapter\":null,\"profile\":\"frota.json\",\"profile_sha256\":\"") +
                     QByteArray(64, 'a') + "\",\"label\":\"A-17\",\"schema\":3}\n");
        const std::optional<AuditEntry> started = AuditEntryOf(line.chopped(1));
        QVERIFY(started);
        QCOMPARE(started->kind, AuditKind::Started);
        QCOMPARE(started->attachment, start.attachment);
        QCOMPARE(started->label, start.label);

        // The record made from a start gets a fresh id, since it is a line of its own, but keeps
        // the attachment, by which a reader sees that the start has now been ended.
        const AuditRecord aborted = AbortedRecord(start);
        QVERIFY(aborted.id != start.id && !aborted.id.isEmpty());
        const QByteArray abortedLine = AuditLine(aborted);
        const QJsonObject object = QJsonDocument::fromJson(abortedLine).object();
        QCOMPARE(object.value(u"record").toString(), QStringLiteral("finished"));
        QCOMPARE(object.value(u"attachment").toString(), start.attachment);
        QCOMPARE(object.value(u"result").toString(), QStringLiteral("aborted"));
        QCOMPARE(object.value(u"outcome").toString(), QStringLiteral("aborted"));
        QCOMPARE(object.value(u"label").toString(), QStringLiteral("A-17"));
        QCOMPARE(object.value(u"started").toString(), QStringLiteral("2026-12-15T09:14:03.120Z"));
        QCOMPARE(object.value(u"operator").toString(), QStringLiteral("Ana"));
        // An end nobody saw is written as null and not as a guess such as zero. A duration of 0 or
        // a code of 0 would read as a fact, and the code even as a success.
        for (const char16_t *none : {u"ended", u"duration_ms", u"exit_code", u"before", u"after"})
            QVERIFY2(object.contains(none) && object.value(none).isNull(),
                     qPrintable(QString::fromUtf16(none)));
        const std::optional<AuditEntry> entry = AuditEntryOf(abortedLine.chopped(1));
        QVERIFY(entry);
        QCOMPARE(entry->outcome, AttachmentOutcome::Aborted);
        const QStringList row = AuditTableRow(*entry);
        QCOMPARE(row.at(2), QStringLiteral("A-17"));
        QCOMPARE(row.at(4), QStringLiteral("INTERROMPIDO"));
        QCOMPARE(row.at(5), QStringLiteral("sem fim registrado"));
        QCOMPARE(row.at(6), QString());
        QCOMPARE(row.at(7), QString());
        // The attempt is the bench's to count, from the trail's earlier lines.
        QVERIFY(AuditCsvRow(*entry).endsWith(
            ",\"aborted\",\"5a6b7c8d-0000-4000-8000-0000000000a1\",\"A-17\",\"\"\r\n"));
        AuditCounts counts;
        counts.count(*entry);
        QCOMPARE(counts.of(AttachmentOutcome::Aborted), 1);
        // The totals have three groups only, so the aborted attachment is counted under the
        // failures. Unlike the words for a shift, these use the plural for zero: "0 gravados".
        QCOMPARE(AuditTotals(counts), QStringLiteral("1 ligação: 0 gravados, 0 já com o perfil, 1 "
                                                     "falhou"));
    }

    // A day or a moment as the operator writes it, in this process's local
    // time (the program's own time zones are tried in tst_cli).
    void localSpansAsTheOperatorWritesThem_data()
    {
        QTest::addColumn<QString>("text");
        // A span takes in its first instant and stops short of its end. A day runs to the start of
        // the next day, and a moment is one millisecond long, so 14:00 runs from 14:00:00.000 up
        // to 14:00:00.001.
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("end");
        // The current day is fixed here and passed to the reader in the test, so "hoje" and
        // "ontem" do not depend on when the tests run. The two dates must stay equal.
        const QDate today(2026, 12, 31);
        const QDate day(2026, 12, 30);
        const QDateTime moment(day, QTime(14, 0));
        // The bounds come from startOfDay() and not from adding 24 hours, because a day on which
        // the clocks change is shorter or longer, and midnight may not exist in it.
        QTest::newRow("hoje") << "hoje" << today.startOfDay() << today.addDays(1).startOfDay();
        QTest::newRow("ontem") << "ontem" << day.startOfDay() << today.startOfDay();
        QTest::newRow("a date") << "2026-12-30" << day.startOfDay() << today.startOfDay();
        QTest::newRow("a date and time") << "2026-12-30T14:00" << moment << moment.addMSecs(1);
        QTest::newRow("with a space") << "2026-12-30 14:00" << moment << moment.addMSecs(1);
        QTest::newRow("with seconds")
            << "2026-12-30T14:00:30" << moment.addSecs(30) << moment.addSecs(30).addMSecs(1);
        QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29).startOfDay()
                                  << QDate(2028, 3, 1).startOfDay();
        // Rows that must be refused have invalid times as their expectation. Among them are a
        // capital letter, days and hours that do not exist, an hour without minutes, fractions of
        // a second, and a time with a zone, which has no place in a text read as local time.
        for (const char *unread :
             {"", "amanhã", "Hoje", "2026-12-31Z", "2026-13-01", "2027-02-29", "2026-12-30T25:00",
              "2026-12-30T14", "30/12/2026", "2026-12-30T14:00+01:00", "2026-12-30T14:00:00.5"})
            QTest::newRow(unread) << QString::fromUtf8(unread) << QDateTime() << QDateTime();
    }
    void localSpansAsTheOperatorWritesThem()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, end);
        const std::optional<LocalSpan> span = ReadLocalSpan(text, QDate(2026, 12, 31));
        // One comparison serves both kinds of row: a span must be there exactly when the row
        // expects valid times. For the refused texts the test ends just after it, since there is
        // no span to look into.
        QCOMPARE(span.has_value(), first.isValid());
        if (!span)
            return;
        QCOMPARE(span->first, first);
        QCOMPARE(span->end, end);
    }

    // Every result a record may have has words of its own for the table;
    // the times kept in every form a trail has held are read as UTC.
    void resultsInWordsAndTimesAsKept()
    {
        const QStringList names = AuditResultNames();
        QVERIFY(names.contains(QStringLiteral("partial_write")));
        QCOMPARE(names.last(), QStringLiteral("already_held"));
        // An underscore left in the text shows that the raw name fell through untranslated, as the
        // unknown "novo_resultado" does on purpose below. A result added without words of its own,
        // if its name has an underscore, is caught here.
        for (const QString &name : names)
            QVERIFY2(name == u"ok" || !AuditResultText(name).contains(QLatin1Char('_')),
                     qPrintable(name));
        QCOMPARE(AuditResultText(QStringLiteral("partial_write")),
                 QStringLiteral("gravado em parte"));
        QCOMPARE(AuditResultText(QStringLiteral("already_held")),
                 QStringLiteral("já com o perfil"));
        QVERIFY(names.contains(QStringLiteral("no_label")));
        QCOMPARE(AuditResultText(QStringLiteral("no_label")), QStringLiteral("sem etiqueta"));
        QCOMPARE(AuditResultText(QStringLiteral("novo_resultado")),
                 QStringLiteral("novo_resultado"));

        const QDateTime utc(QDate(2026, 12, 15), QTime(9, 14, 3), QTimeZone::utc());
        QCOMPARE(AuditEntryTime(QStringLiteral("2026-12-15T09:14:03.000Z")), utc);
        QCOMPARE(AuditEntryTime(QStringLiteral("2026-12-15T09:14:03Z")), utc);
        // A time without a zone is taken as UTC and not as local time, or the same trail would
        // read differently from one machine to the next. The next form carries an offset, which is
        // applied: 06:14:03 at three hours behind UTC is 09:14:03.
        QCOMPARE(AuditEntryTime(QStringLiteral("2026-12-15T09:14:03")), utc);
        QCOMPARE(AuditEntryTime(QStringLiteral("2026-12-15T06:14:03-03:00")), utc);
        // "ontem" is a word for the operator's filter, not a form a trail has held, so here it
        // gives no time. An empty text likewise gives none, not an invalid date that later
        // comparisons would have to guard against.
        QVERIFY(!AuditEntryTime(QStringLiteral("ontem")));
        QVERIFY(!AuditEntryTime(QString()));
    }
};

// The guiless form makes a core application only, so the tests run without a display. The
// generated file included after it holds the meta-object of the class; it must stay in this
// source, since the class is declared here and not in a header.
QTEST_GUILESS_MAIN(TestAuditTrail)
#include "tst_audittrail.moc"
