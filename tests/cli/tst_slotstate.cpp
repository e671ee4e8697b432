// A bench slot's state in words, and the verdict an attachment's outcome
// gives its slot: plain functions, no port.

#include "station/slotstate.h"

#include <QtTest>

using cli::SlotState;
using Kind = cli::SlotState::Kind;

Q_DECLARE_METATYPE(cli::SlotState::Kind)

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
    QTest::newRow("set aside") << Kind::Waiting << 0 << 0 << "nenhum modem respondeu"
                               << "aguardando: nenhum modem respondeu" << false;
    QTest::newRow("reading") << Kind::Reading << 3 << 7 << QString() << "lendo 3/7" << true;
    QTest::newRow("writing") << Kind::Writing << 1 << 2 << QString() << "gravando 1/2" << true;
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
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("causeCode");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<bool>("recordKept");
    QTest::addColumn<Kind>("verdict");

    using namespace cli;
    QTest::newRow("written") << int(Success) << 0 << true << true << Kind::Passed;
    QTest::newRow("record not kept") << int(Success) << 0 << true << false << Kind::BenchError;
    QTest::newRow("refused") << int(Refused) << 0 << true << true << Kind::Failed;
    QTest::newRow("reads back other") << int(Mismatch) << 0 << true << true << Kind::Failed;
    QTest::newRow("silent mid-way") << int(NoAnswer) << 0 << true << true << Kind::Failed;
    QTest::newRow("written in part, refused")
        << int(PartialWrite) << int(Refused) << true << true << Kind::Failed;
    QTest::newRow("unplugged mid-write")
        << int(PartialWrite) << int(PortUnavailable) << true << true << Kind::Aborted;
    QTest::newRow("unplugged before writing")
        << int(PortUnavailable) << 0 << true << true << Kind::Aborted;
    QTest::newRow("port not had") << int(PortUnavailable) << 0 << false << true << Kind::BenchError;
    QTest::newRow("stopped") << InterruptedBase + 2 << 0 << true << true << Kind::Aborted;
    QTest::newRow("stopped mid-write")
        << int(PartialWrite) << InterruptedBase + 2 << true << true << Kind::Aborted;
    QTest::newRow("no thread") << int(Unexpected) << 0 << false << true << Kind::BenchError;
}

void TestSlotState::verdicts()
{
    QFETCH(int, exitCode);
    QFETCH(int, causeCode);
    QFETCH(bool, recognised);
    QFETCH(bool, recordKept);
    QFETCH(Kind, verdict);
    cli::JobOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.causeCode = causeCode;
    outcome.recognised = recognised;
    QCOMPARE(cli::VerdictKind(outcome, recordKept), verdict);
}

QTEST_GUILESS_MAIN(TestSlotState)
#include "tst_slotstate.moc"
