// A bench slot's state in words, and the verdict an attachment's outcome
// class gives its slot: plain functions, no port.

#include "station/slotstate.h"

#include <QtTest>

using cli::SlotState;
using Kind = cli::SlotState::Kind;

// Runs two tables through the station's functions: one row per slot state, checked for its text
// and its working flag, and one row per outcome, checked for the verdict. Qt Test calls the
// function ending in _data first, then the slot of the same name once per row, and each row builds
// its input afresh, so rows share no state. The two metatype declarations let Kind and
// AttachmentOutcome be table columns.
Q_DECLARE_METATYPE(cli::SlotState::Kind)
Q_DECLARE_METATYPE(cli::AttachmentOutcome)

class TestSlotState : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void verdicts_data();
    void verdicts();
};

void TestSlotState::words_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("working");

    QTest::newRow("waiting") << Kind::Waiting << 0 << 0 << QString() << "aguardando" << true;
    // Same kind and counters as the row above: the reason alone adds the words after the colon and
    // turns working() false, so the kind by itself does not tell whether a slot is busy.
    QTest::newRow("set aside") << Kind::Waiting << 0 << 0 << "nenhum modem respondeu"
                               << "aguardando: nenhum modem respondeu" << false;
    QTest::newRow("reading") << Kind::Reading << 3 << 7 << QString() << "lendo 3/7" << true;
    QTest::newRow("writing") << Kind::Writing << 1 << 2 << QString() << "gravando 1/2" << true;
    // The last step, 7 of 7, still counts as working; a slot stops working when its kind changes,
    // not when step reaches steps.
    QTest::newRow("verifying") << Kind::Verifying << 7 << 7 << QString() << "conferindo 7/7"
                               << true;
    QTest::newRow("passed") << Kind::Passed << 0 << 0 << QString() << "OK" << false;
    QTest::newRow("failed") << Kind::Failed << 0 << 0 << "o modem recusou: Porta"
                            << "FALHOU: o modem recusou: Porta" << false;
    QTest::newRow("bench error") << Kind::BenchError << 0 << 0 << "sem linha de execução"
                                 << "ERRO DA BANCADA: sem linha de execução" << false;
    QTest::newRow("aborted") << Kind::Aborted << 0 << 0 << QString() << "INTERROMPIDO" << false;
    QTest::newRow("removed") << Kind::Removed << 0 << 0 << QString() << "retirado" << false;
}

void TestSlotState::words()
{
    // The name and type given to QFETCH must match a column added in words_data, or the row fails
    // as it is fetched.
    QFETCH(Kind, kind);
    QFETCH(int, step);
    QFETCH(int, steps);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    QFETCH(bool, working);
    SlotState state;
    state.kind = kind;
    state.step = step;
    state.steps = steps;
    state.reason = reason;
    QCOMPARE(cli::SlotStateText(state), text);
    QCOMPARE(state.working(), working);
}

void TestSlotState::verdicts_data()
{
    QTest::addColumn<cli::AttachmentOutcome>("outcome");
    QTest::addColumn<bool>("recordKept");
    QTest::addColumn<Kind>("verdict");

    using cli::AttachmentOutcome;
    QTest::newRow("passed") << AttachmentOutcome::Pass << true << Kind::Passed;
    QTest::newRow("failed") << AttachmentOutcome::Fail << true << Kind::Failed;
    // BenchError is reached in two ways: by the Error outcome with its record kept, as here, and
    // by a lost record in the rows below.
    QTest::newRow("bench's error") << AttachmentOutcome::Error << true << Kind::BenchError;
    QTest::newRow("cut short") << AttachmentOutcome::Aborted << true << Kind::Aborted;
    // A line the trail does not hold is the bench's fault, whatever the
    // modem did.
    QTest::newRow("passed, record not kept")
        << AttachmentOutcome::Pass << false << Kind::BenchError;
    QTest::newRow("failed, record not kept")
        << AttachmentOutcome::Fail << false << Kind::BenchError;
}

void TestSlotState::verdicts()
{
    QFETCH(cli::AttachmentOutcome, outcome);
    QFETCH(bool, recordKept);
    QFETCH(Kind, verdict);
    QCOMPARE(cli::VerdictKind(outcome, recordKept), verdict);
}

QTEST_GUILESS_MAIN(TestSlotState)
#include "tst_slotstate.moc"
