// What a bench makes of its server's address and of its trail's lines
// before any server is reached: addresses read or refused (a password in
// one above all), the password file's entry picked as libpq picks it, the
// ODBC driver's connection string, each line's row and id, the kept
// position that notices a rewritten trail, and the running count of what
// waits. The forwarding itself, against
// a real server, is tests/store/tst_store.sh.

#include "station/audittrail.h"
#include "station/forwardposition.h"
#include "station/storeaddress.h"
#include "station/storeplatform.h"
#include "station/storerow.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cli;

// Takes the bench's store code from an address to the count of waiting records, without a server.
// Addresses are parsed and either shown in full or refused, then used to look up a password and
// build an ODBC string; trail lines become rows with ids; positions in a trail file are checked
// against its contents. Each test that needs files makes its own temporary folder, so none depends
// on another having run. The last one is a single long scenario whose steps build on each other
// and must keep their order.
class TestStoreAddress : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        // What the address reads as (shown), or the start of the refusal.
        QTest::addColumn<QString>("shown");
        // Exactly one of shown and refusal is filled in each row, and addresses() picks its branch
        // by whether refusal is empty.
        QTest::addColumn<QString>("refusal");
        const QString password = QStringLiteral("a senha não vai no endereço do servidor");
        QTest::newRow("full") << "postgresql://ana@db.frota:6543/registros?sslmode=verify-full"
                              << "postgresql://ana@db.frota:6543/registros?sslmode=verify-full"
                              << "";
        // Shows what is filled in or normalised: the short scheme becomes postgresql, the port
        // 5432 and sslmode prefer.
        QTest::newRow("prefer by default") << "postgres://ana@db/registros"
                                           << "postgresql://ana@db:5432/registros?sslmode=prefer"
                                           << "";
        // A service address is shown without a default sslmode or port, unlike the row above.
        QTest::newRow("service") << "service=frota"
                                 << "service=frota"
                                 << "";
        QTest::newRow("service with TLS") << "service=frota sslmode=verify-full"
                                          << "service=frota sslmode=verify-full"
                                          << "";
        QTest::newRow("password") << "postgresql://ana:segredo@db/registros"
                                  << "" << password;
        // The colon alone is enough to be refused, even with nothing after it.
        QTest::newRow("empty password") << "postgresql://ana:@db/registros"
                                        << "" << password;
        QTest::newRow("password keyword") << "postgresql://ana@db/r?password=segredo"
                                          << "" << password;
        QTest::newRow("password after a service") << "service=frota password=segredo"
                                                  << "" << password;
        // A misspelt keyword is refused by name instead of being dropped, which would leave the
        // connection without the TLS mode that was asked for.
        QTest::newRow("unknown keyword") << "postgresql://ana@db/r?sslmod=require"
                                         << ""
                                         << "o endereço do servidor não conhece \"sslmod\"";
        QTest::newRow("unknown sslmode") << "postgresql://ana@db/r?sslmode=sim"
                                         << ""
                                         << "sslmode aceita";
        QTest::newRow("no scheme") << "db.frota:5432"
                                   << ""
                                   << "o endereço do servidor começa com postgresql://";
        QTest::newRow("empty service") << "service="
                                       << ""
                                       << "service= precisa";
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        const ReadStoreAddress read = ParseStoreAddress(text, StoreDriver::Psql);
        if (refusal.isEmpty()) {
            QVERIFY2(read.address, qPrintable(read.error));
            QCOMPARE(read.address->shown(), shown);
        } else {
            QVERIFY(!read.address);
            // Only the start is compared, so the rest of a message can change without touching the
            // table.
            QVERIFY2(read.error.startsWith(refusal), qPrintable(read.error));
            // The words never repeat what was given.
            QVERIFY(!read.error.contains(QLatin1String("segredo")));
        }
    }

    // Writes a password file, points PGPASSFILE at it and looks up three addresses, then checks
    // that the ODBC string carries the password found.
    void passwordFileAsLibpqReadsIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pgpass"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first matching line wins, so the order matters: a comment, another host, the exact
        // match and last a line for any host, port and database. The file holds pri\:meira, where
        // the backslash keeps the colon from ending the field.
        file.write("# comment\n"
                   "outro:5432:*:ana:nao-esta\n"
                   "db:5432:registros:ana:pri\\:meira\n"
                   "*:*:*:ana:qualquer\n");
        file.close();
        // Must come before the lookups: libpq ignores a password file open to group or others on
        // Unix, and the lookups here follow that rule.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", path.toLocal8Bit());
        // Dereferences the result unchecked, so it is only for addresses known to parse.
        const auto address = [](const QString &text) {
            return *ParseStoreAddress(text, StoreDriver::Odbc).address;
        };
        QCOMPARE(PasswordFor(address(QStringLiteral("postgresql://ana@db/registros"))),
                 QStringLiteral("pri:meira"));
        // Port 6000 rules out the exact line, so the lookup falls through to the wildcard one.
        QCOMPARE(PasswordFor(address(QStringLiteral("postgresql://ana@db:6000/registros"))),
                 QStringLiteral("qualquer"));
        // No line names bia, and the answer is nullopt, not an empty password.
        QCOMPARE(PasswordFor(address(QStringLiteral("postgresql://bia@db/registros"))),
                 std::nullopt);
#ifndef Q_OS_WIN
        // One that others may read is passed over, as libpq does.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QCOMPARE(PasswordFor(address(QStringLiteral("postgresql://ana@db/registros"))),
                 std::nullopt);
        // Closed to others again, because the ODBC string below needs the password from this file.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
#endif

        // The ODBC driver's string carries it, the libpq keywords under
        // pqopt, and names the driver as the system's psqlODBC registers it.
#ifdef Q_OS_WIN
        const QString driver = QStringLiteral("PostgreSQL Unicode(x64)");
#else
        const QString driver = QStringLiteral("PostgreSQL Unicode");
#endif
        QCOMPARE(DefaultOdbcDriver(), driver);
        // The %20 in the path is decoded to a space, which is why the value stands in quotes
        // inside pqopt. The sslmode has a driver keyword of its own and stays outside pqopt.
        const OdbcConnection odbc = OdbcConnectionString(address(QStringLiteral(
            "postgresql://ana@db/registros?sslmode=verify-full&sslrootcert=/etc/ca%20frota.crt")));
        QVERIFY(odbc.error.isEmpty());
        QCOMPARE(odbc.text,
                 QStringLiteral("Driver={") + driver +
                     QStringLiteral("};Server=db;Port=5432;"
                                    "Database=registros;Uid=ana;SSLmode=verify-full;"
                                    "Pwd=pri:meira;pqopt={sslrootcert='/etc/ca frota.crt'};"));
        QCOMPARE(odbc.password, QStringLiteral("pri:meira"));
        // The variable belongs to the whole process and would otherwise point later tests at a
        // deleted file.
        qunsetenv("PGPASSFILE");
    }

    // A line of the form before ids gets the sha256 of its bytes, and is
    // its own attachment's finished line, its outcome derived from its
    // result and exit code; a line with an id keeps it, and its
    // attachment's.
    void rowsAndIds()
    {
        const QByteArray older =
            R"({"started":"2026-12-15T09:14:03.000Z","ended":"2026-12-15T09:14:18.000Z",)"
            R"("port":"/dev/ttyUSB0","result":"partial_write","exit_code":8,"schema":2,)"
            R"("station":"bancada-2","operator":"Ana"})";
        const std::optional<StoreRow> row = StoreRowOf(older);
        QVERIFY(row);
        // The hash covers the line without its newline, so the id depends on the exact bytes,
        // spacing and member order included.
        const QString sha = QString::fromLatin1(
            QCryptographicHash::hash(older, QCryptographicHash::Sha256).toHex());
        QCOMPARE(row->id, sha);
        QCOMPARE(row->attachment, sha);
        QCOMPARE(row->kind, QStringLiteral("finished"));
        QCOMPARE(row->outcome, QStringLiteral("fail"));
        QCOMPARE(row->exitCode, 8);
        QCOMPARE(row->station, QStringLiteral("bancada-2"));
        QCOMPARE(row->started, QStringLiteral("2026-12-15T09:14:03.000Z"));

        // This version's lines: a started line, and the finished line a
        // restart appends for it when it found no end (no end, no code).
        AuditStart start;
        // This one id ties the started line to the finished line made from it below.
        start.attachment = NewRecordId();
        start.started = QDateTime(QDate(2026, 12, 15), QTime(9, 14, 3), Qt::UTC);
        start.port = QStringLiteral("/dev/ttyUSB0");
        start.station = QStringLiteral("bancada-2");
        start.label = QStringLiteral("X-7");
        QByteArray startLine = AuditLine(start);
        // Drops the line's closing byte, since StoreRowOf is given a line without its newline.
        startLine.chop(1);
        const std::optional<StoreRow> started = StoreRowOf(startLine);
        QVERIFY(started);
        QCOMPARE(started->id, start.id);
        QCOMPARE(started->attachment, start.attachment);
        QCOMPARE(started->kind, QStringLiteral("started"));
        QCOMPARE(started->label, QStringLiteral("X-7"));
        QCOMPARE(started->outcome, QString());
        const AuditRecord aborted = AbortedRecord(start);
        QByteArray abortedLine = AuditLine(aborted);
        abortedLine.chop(1);
        const std::optional<StoreRow> finished = StoreRowOf(abortedLine);
        QVERIFY(finished);
        QCOMPARE(finished->id, aborted.id);
        // The closing line is a record of its own with its own id; only the attachment is shared.
        QVERIFY(finished->id != start.id);
        QCOMPARE(finished->attachment, start.attachment);
        QCOMPARE(finished->kind, QStringLiteral("finished"));
        QCOMPARE(finished->outcome, QStringLiteral("aborted"));
        QCOMPARE(finished->result, QStringLiteral("aborted"));
        // Nobody saw the end, so the code and the end time stay empty instead of being made up; a
        // 0 here would read as success.
        QCOMPARE(finished->exitCode, std::nullopt);
        QCOMPARE(finished->ended, QString());
        QCOMPARE(finished->started, QStringLiteral("2026-12-15T09:14:03.000Z"));

        const QByteArray labelled =
            R"({"schema":3,"id":"5f1c","record":"label","attachment":"a1","label":"X-7",)"
            R"("at":"2026-12-15T10:00:00Z","error":"nul\u0000here"})";
        const std::optional<StoreRow> label = StoreRowOf(labelled);
        QVERIFY(label);
        QCOMPARE(label->id, QStringLiteral("5f1c"));
        QCOMPARE(label->attachment, QStringLiteral("a1"));
        QCOMPARE(label->kind, QStringLiteral("label"));
        QCOMPARE(label->outcome, QString());
        // The time was given without milliseconds and comes out with them, in the same form as the
        // other rows' times.
        QCOMPARE(label->at, QStringLiteral("2026-12-15T10:00:00.000Z"));
        // The server keeps no NUL in a text.
        QVERIFY(!label->record.contains("\\u0000"));
        // A line cut off in the middle gives no row at all.
        QVERIFY(!StoreRowOf("{\"started\":\"torn"));
    }

    // Keeps a position after the first of two lines, reads it back, then swaps the lines under it
    // to see that the position no longer holds.
    void positionNoticesARewrittenTrail()
    {
        QTemporaryDir dir;
        const QString trail = dir.filePath(QStringLiteral("auditoria.jsonl"));
        const QByteArray first = R"({"id":"um","record":"shift","at":"2026-12-15T08:00:00Z"})";
        const QByteArray second = R"({"id":"dois","record":"shift","at":"2026-12-15T09:00:00Z"})";
        QFile file(trail);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(first + '\n' + second + '\n');
        file.close();
        // The fields are the offset where the next line begins, counting the newline, then the
        // start and the id of the last line sent.
        const ForwardPosition sent{first.size() + 1, 0, QStringLiteral("um")};
        QVERIFY(WriteForwardPosition(trail, sent).isEmpty());
        const ForwardPosition kept = ReadForwardPosition(trail);
        QCOMPARE(kept.offset, sent.offset);
        QCOMPARE(kept.lastId, QStringLiteral("um"));
        QVERIFY(PositionHolds(trail, kept));
        const Backlog backlog = BacklogOf(trail, kept);
        QCOMPARE(backlog.records, 1);
        QVERIFY(!backlog.rewritten);
        // The time is that of the oldest record still waiting, here the second line's.
        QCOMPARE(backlog.since, QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));

        // Another trail at the same path, of the same length: all of it
        // waits again.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Swapping the lines keeps the file's length, so size alone cannot show the change. The
        // line at offset 0 now has the id dois where the position expects um.
        file.write(second + '\n' + first + '\n');
        file.close();
        QVERIFY(!PositionHolds(trail, kept));
        QCOMPARE(BacklogOf(trail, kept).records, 2);
        QVERIFY(BacklogOf(trail, kept).rewritten);
        QCOMPARE(BacklogWords({}, QDateTime::currentDateTime()),
                 QStringLiteral("nenhum registro aguardando o servidor"));
    }

    // The running count of what waits agrees with a count afresh at every
    // step of a bench's life: records appended (one still being written, a
    // damaged line among them), batches sent, the trail replaced.
    void tallyKeepsUpWithTheTrail()
    {
        QTemporaryDir dir;
        const QString trail = dir.filePath(QStringLiteral("auditoria.jsonl"));
        QFile file(trail);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The test's own account of each whole line: where it starts, where the next one begins,
        // and its id. Positions are built from it.
        struct Line {
            qint64 start;
            qint64 end;
            QString id;
        };
        QList<Line> lines;
        int numbered = 0;
        // Flushed because the counts open the trail by its path and would miss bytes still in this
        // file's buffer.
        const auto write = [&](const QByteArray &bytes) {
            QVERIFY(file.write(bytes) == bytes.size());
            QVERIFY(file.flush());
        };
        const auto appendWhole = [&](const QByteArray &line) {
            const qint64 start = file.pos();
            write(line + '\n');
            const QString id = LineIdOf(line);
            lines.append({start, file.pos(), id.isEmpty() ? DerivedLineId(line) : id});
        };
        // The number gives both the id and the minute, so the third record is r3 at 08:03 and a
        // since time tells which record is the oldest one waiting.
        const auto record = [&]() {
            ++numbered;
            return QStringLiteral(R"({"id":"r%1","record":"shift","at":"2026-12-15T08:%2:00Z"})")
                .arg(numbered)
                .arg(numbered, 2, 10, QLatin1Char('0'))
                .toUtf8();
        };
        // Counts lines, not records: a damaged line takes a place in the list too.
        const auto sentUpTo = [&](int count) {
            if (count == 0)
                return ForwardPosition{};
            const Line &last = lines.at(count - 1);
            return ForwardPosition{last.end, last.start, last.id};
        };
        // One tally lives through the whole test; a new one at each step would have no earlier
        // count to carry forward.
        BacklogTally tally;
        ForwardPosition position;
        // Besides comparing the two counts with each other, checks them against a number worked
        // out by hand, so that both being wrong in the same way is caught.
        const auto agrees = [&](const char *step, qint64 records) {
            const Backlog running = tally.at(trail, position);
            const Backlog afresh = BacklogOf(trail, position);
            QVERIFY2(running.records == afresh.records && running.since == afresh.since &&
                         running.rewritten == afresh.rewritten,
                     step);
            QVERIFY2(running.records == records, step);
        };

        agrees("an empty trail", 0);
        for (int i = 0; i < 3; ++i)
            appendWhole(record());
        agrees("three records", 3);
        const QByteArray fourth = record();
        write(fourth.left(10));
        agrees("a fourth being written", 3);
        // The half-written line has already moved file.pos(), so its start is taken from the end
        // of the third line.
        const qint64 start = lines.last().end;
        write(fourth.mid(10) + '\n');
        lines.append({start, file.pos(), QStringLiteral("r4")});
        agrees("the fourth whole", 4);
        appendWhole("lixo");
        appendWhole(record());
        appendWhole(record());
        // Seven lines but six records: the damaged one is not counted, and the two after it still
        // are.
        agrees("a damaged line and two more", 6);
        position = sentUpTo(2);
        agrees("two sent", 4);
        QCOMPARE(tally.at(trail, position).since,
                 QDateTime(QDate(2026, 12, 15), QTime(8, 3), Qt::UTC));
        appendWhole(record());
        agrees("one more", 5);
        position = sentUpTo(lines.size());
        agrees("all sent", 0);
        appendWhole(record());
        appendWhole(record());
        agrees("two after all were sent", 2);
        // Leaves only r9 waiting, hence the 08:09 below.
        position = sentUpTo(lines.size() - 1);
        agrees("all but the last sent", 1);
        QCOMPARE(tally.at(trail, position).since,
                 QDateTime(QDate(2026, 12, 15), QTime(8, 9), Qt::UTC));

        // The trail replaced by a shorter one, then its last line by one
        // as long that is no record: counted afresh each time.
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lines.clear();
        appendWhole(record());
        // The position still points into the old, longer trail, so the one new record counts as
        // waiting and the trail as rewritten.
        agrees("a shorter trail", 1);
        QVERIFY(tally.at(trail, position).rewritten);
        position = {};
        agrees("sent again from its start", 1);
        const QByteArray tail = record();
        appendWhole(tail);
        agrees("one more in the new trail", 2);
        file.close();
        QFile replaced(trail);
        // ReadWrite keeps the contents; WriteOnly would empty the file on opening.
        QVERIFY(replaced.open(QIODevice::ReadWrite));
        QVERIFY(replaced.seek(lines.last().start));
        // Same length as the record it replaces, so the size and the line's bounds are unchanged
        // and only the contents tell; r10 is left as the one record.
        replaced.write(QByteArray(tail.size(), 'x') + '\n');
        replaced.close();
        agrees("its last line overwritten in place", 1);
    }
};

QTEST_GUILESS_MAIN(TestStoreAddress)
#include "tst_storeaddress.moc"
