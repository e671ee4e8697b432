// Modem sessions side by side: each on a thread of its own with its own
// in-memory form, each talking to its own simulated modem, at the same time.

#include "modemsimulator.h"
#include "session/memoryform.h"
#include "session/modemsession.h"

#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>

namespace
{

constexpr int kWait = 60000;

qint64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What a read left in a form.
struct FormValues {
    int dns = -1;
    QString server;
    QString port;
    int operatorIndex = -1;
    ModemForm::Confirmation confirmation = ModemForm::Confirmation::None;
    QString idle;
    QString signal;

    bool operator==(const FormValues &) const = default;
};

// Opens its port, polls until the modem is recognised, then reads once.
// The session and the form are made on the worker's own thread, in start().
class ReadWorker : public QObject
{
    Q_OBJECT
public:
    explicit ReadWorker(QString port) : m_port(std::move(port)) {}

    Q_INVOKABLE void start()
    {
        m_form = std::make_unique<MemoryForm>();
        m_session = std::make_unique<ModemSession>(*m_form, [this] { return QStringList{m_port}; });
        m_form->attach(m_session.get());
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(800);
        connect(m_timer.get(), &QTimer::timeout, this, [this] { m_session->pollTick(); });
        connect(m_session.get(), &ModemSession::recognised, this, [this] {
            m_timer->stop();
            // Once the poll that recognised the modem has let the port go.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    readStartMs = NowMs();
                    m_session->read();
                },
                Qt::QueuedConnection);
        });
        connect(m_session.get(), &ModemSession::finished, this, [this](const Outcome &outcome) {
            const ModemSession::Operation op = outcome.operation;
            const bool success = outcome.succeeded();
            if (op == ModemSession::Operation::StartLink && success)
                m_timer->start();
            if (op != ModemSession::Operation::Receive)
                return;
            readEndMs = NowMs();
            values = {m_form->DnsIndex(),
                      m_form->FieldText(ModemForm::Field::Server),
                      m_form->FieldText(ModemForm::Field::Port),
                      m_form->OperatorIndex(),
                      m_form->ConfirmationChoice(),
                      m_form->FieldText(ModemForm::Field::Idle),
                      m_form->FieldText(ModemForm::Field::Signal)};
            succeeded = success;
            threadOfRead = QThread::currentThread();
            done = true;
        });
        m_session->show();
        m_session->start();
    }

    // Ends on the worker's thread, where the session lives.
    Q_INVOKABLE void stop()
    {
        m_timer.reset();
        m_session.reset();
        m_form.reset();
    }

    // Written on the worker's thread before done is set.
    FormValues values;
    bool succeeded = false;
    QThread *threadOfRead = nullptr;
    qint64 readStartMs = 0;
    qint64 readEndMs = 0;
    std::atomic<bool> done{false};

private:
    QString m_port;
    std::unique_ptr<MemoryForm> m_form;
    std::unique_ptr<ModemSession> m_session;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace

class TestSessions : public QObject
{
    Q_OBJECT

private slots:
    void twoSessionsReadAtTheSameTime();
};

void TestSessions::twoSessionsReadAtTheSameTime()
{
    ModemSimulator simA;
    ModemSimulator simB;
    QVERIFY(simA.start());
    QVERIFY(simB.start());
    ModemSimulator::Settings a;
    a.dns = "1";
    a.serv = "a.example.org";
    a.port = "01111";
    a.oper = "1";
    a.inic = "H";
    a.oc = "11";
    a.sinal = "11";
    ModemSimulator::Settings b;
    b.dns = "0";
    b.serv = "10.2.2.2";
    b.port = "02222";
    b.oper = "7";
    b.inic = "D";
    b.oc = "22";
    b.sinal = "22";
    simA.setSettings(a);
    simB.setSettings(b);

    ReadWorker workerA(simA.portName());
    ReadWorker workerB(simB.portName());
    QThread threadA;
    QThread threadB;
    workerA.moveToThread(&threadA);
    workerB.moveToThread(&threadB);
    threadA.start();
    threadB.start();
    QMetaObject::invokeMethod(&workerA, &ReadWorker::start, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&workerB, &ReadWorker::start, Qt::QueuedConnection);

    QTRY_VERIFY_WITH_TIMEOUT(workerA.done && workerB.done, kWait);
    QMetaObject::invokeMethod(&workerA, &ReadWorker::stop, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(&workerB, &ReadWorker::stop, Qt::BlockingQueuedConnection);
    threadA.quit();
    threadB.quit();
    QVERIFY(threadA.wait(kWait));
    QVERIFY(threadB.wait(kWait));

    QVERIFY(workerA.succeeded);
    QVERIFY(workerB.succeeded);
    QCOMPARE(workerA.threadOfRead, &threadA);
    QCOMPARE(workerB.threadOfRead, &threadB);
    const FormValues expectedA{
        1, "a.example.org", "01111", 0, ModemForm::Confirmation::Enabled, "11", "11"};
    const FormValues expectedB{0,    "10.2.2.2", "02222", 6, ModemForm::Confirmation::Disabled,
                               "22", "22"};
    QVERIFY(workerA.values == expectedA);
    QVERIFY(workerB.values == expectedB);
    // Each read began before the other one ended: they overlapped.
    QVERIFY(workerA.readStartMs < workerB.readEndMs);
    QVERIFY(workerB.readStartMs < workerA.readEndMs);
    // And each modem heard only its own session's queries.
    for (ModemSimulator *sim : {&simA, &simB}) {
        QList<QByteArray> queries;
        for (const QByteArray &c : sim->receivedCommands())
            if (c != "AT+CONFIG?")
                queries << c;
        QCOMPARE(queries, (QList<QByteArray>{"AT+DNS?", "AT+SERV?", "AT+PORT?", "AT+OPER?",
                                             "AT+INIC?", "AT+OC?", "AT+SINAL?"}));
    }
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
