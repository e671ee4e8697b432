// corvella-bancada as the line operator uses it: its real window against
// simulated modems on pseudo-terminals that are plugged in, taken out,
// refuse a setting or vanish mid-write; and the program itself, started as
// a user starts it.

#include "linkedmodems.h"
#include "modemsimulator.h"
#include "programrun.h"
#include "waits.h"

#include "shell/bancadawindow.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace
{

using Kind = cli::SlotState::Kind;
using cli::AttachmentOutcome;
using Reply = ModemSimulator::Reply;

// A write of seven settings with the modem's pauses takes some 20 s; eight
// at once on a busy machine several times that.
constexpr int kModemLimitMs = 120000;

const char kProfile[] = R"({"dns": true, "server": "modem.example.org", "port": 8080,
                            "operator": 3, "confirmation": true, "idle": 30, "signal": 20})";

} // namespace

Q_DECLARE_METATYPE(cli::SlotState::Kind)

class TestBancada : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tileWordsAndColours_data();
    void tileWordsAndColours();
    void eightSlotsComeAndGo();
    void stopLetsWritesFinish_data();
    void stopLetsWritesFinish();
    void scannedLineGoesToTheStationWhateverHasFocus();
    void scannedLabelReachesItsUnit();
    void recordsWaitingForTheServerShown();
    void profileLockedWhileRunning();
    void countsFromTheTrailAndANewShift();
    void programStartedWithItsArguments();

private:
    ModemSimulator &addSimulator(const QString &name);
    std::unique_ptr<BancadaWindow> makeWindow();
    // The tile of the port at link, if the window has one.
    QFrame *tile(const QString &link) const;
    QString tileText(const QString &link, const char *child) const;
    QString tileWord(const QString &link) const;
    QColor tileColour(const QString &link) const;
    QString countText(const char *name) const;
    // The trail's finished lines, one per attachment.
    QList<QJsonObject> trailRecords() const;
    // Every line of the trail, of whatever kind.
    QList<QJsonObject> trailLines() const;
    // Presses Novo turno and answers its question with the button named.
    void answerNewShift(const char *answer);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<ModemSimulator>> m_sims;
    std::unique_ptr<BancadaWindow> m_window;
};

void TestBancada::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile profile(m_dir->filePath(QStringLiteral("frota.json")));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    QVERIFY(profile.write(kProfile) > 0);
}

void TestBancada::cleanup()
{
    m_window.reset();
    m_sims.clear();
    m_dir.reset();
}

ModemSimulator &TestBancada::addSimulator(const QString &name)
{
    return StartLinkedModem(m_sims, m_dir->filePath(name));
}

std::unique_ptr<BancadaWindow> TestBancada::makeWindow()
{
    BancadaSetup setup = DefaultBancadaSetup();
    setup.patterns = {m_dir->filePath(QStringLiteral("modem-*"))};
    setup.profilePath = m_dir->filePath(QStringLiteral("frota.json"));
    setup.trailPath = m_dir->filePath(QStringLiteral("trilha.jsonl"));
    setup.station = QStringLiteral("linha-3");
    setup.operatorName = QStringLiteral("Ana");
    auto window = std::make_unique<BancadaWindow>(setup);
    window->show();
    return window;
}

QFrame *TestBancada::tile(const QString &link) const
{
    const QString port = m_dir->filePath(link);
    for (QFrame *frame : m_window->findChildren<QFrame *>(QStringLiteral("ladrilho")))
        if (frame->property("porta").toString() == port)
            return frame;
    return nullptr;
}

QString TestBancada::tileText(const QString &link, const char *child) const
{
    QFrame *frame = tile(link);
    QLabel *label = frame ? frame->findChild<QLabel *>(QString::fromLatin1(child)) : nullptr;
    return label ? label->text() : QString();
}

QString TestBancada::tileWord(const QString &link) const
{
    return tileText(link, "estado");
}

QColor TestBancada::tileColour(const QString &link) const
{
    QFrame *frame = tile(link);
    return frame ? frame->palette().color(QPalette::Window) : QColor();
}

QString TestBancada::countText(const char *name) const
{
    return m_window->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

QList<QJsonObject> TestBancada::trailLines() const
{
    QFile file(m_dir->filePath(QStringLiteral("trilha.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

void TestBancada::answerNewShift(const char *answer)
{
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("novoTurno")),
                      Qt::LeftButton);
    auto *question = m_window->findChild<QWidget *>(QStringLiteral("dialogoNovoTurno"));
    QVERIFY2(question && question->isVisible(), "Novo turno asks first");
    QCOMPARE(m_window->findChildren<QMessageBox *>(QStringLiteral("dialogoNovoTurno")).size(),
             qsizetype(1));
    QTest::mouseClick(question->findChild<QPushButton *>(QString::fromLatin1(answer)),
                      Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(!m_window->findChild<QWidget *>(QStringLiteral("dialogoNovoTurno")),
                              "the question closed once answered", waits::kEventMs);
}

QList<QJsonObject> TestBancada::trailRecords() const
{
    QFile file(m_dir->filePath(QStringLiteral("trilha.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An attachment's finished line: its verdict (its started line comes
    // before its first command).
    QList<QJsonObject> records;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QStringLiteral("record")).toString() == u"finished")
            records << record;
    }
    return records;
}

// Each class in its word and colour, the step and the reason beside it, the
// label or its absence: what the operator reads from a metre away.
void TestBancada::tileWordsAndColours_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("colour");

    const QColor green(0x2e, 0x7d, 0x32), red(0xc6, 0x28, 0x28), orange(0xef, 0x6c, 0x00),
        grey(0x75, 0x75, 0x75), blue(0x15, 0x65, 0xc0), purple(0x6a, 0x1b, 0x9a);
    QTest::newRow("waiting") << Kind::Waiting << 0 << QString() << QString() << "aguardando"
                             << grey;
    QTest::newRow("reading") << Kind::Reading << 3 << QString() << QString() << "lendo 3/7" << blue;
    QTest::newRow("writing") << Kind::Writing << 2 << QString() << "ABC123"
                             << "gravando 2/7" << blue;
    QTest::newRow("verifying") << Kind::Verifying << 7 << QString() << QString() << "conferindo 7/7"
                               << blue;
    QTest::newRow("passed") << Kind::Passed << 0 << QString() << "ABC123"
                            << "OK" << green;
    QTest::newRow("failed") << Kind::Failed << 0 << "o modem recusou: Porta" << QString()
                            << "FALHOU" << red;
    QTest::newRow("bench error") << Kind::BenchError << 0 << "registro não gravado" << QString()
                                 << "ERRO DA BANCADA" << orange;
    QTest::newRow("aborted") << Kind::Aborted << 0 << "a porta sumiu" << QString() << "INTERROMPIDO"
                             << purple;
    QTest::newRow("removed") << Kind::Removed << 0 << QString() << QString() << "retirado" << grey;
}

void TestBancada::tileWordsAndColours()
{
    QFETCH(Kind, kind);
    QFETCH(int, step);
    QFETCH(QString, reason);
    QFETCH(QString, label);
    QFETCH(QString, word);
    QFETCH(QColor, colour);
    m_window = makeWindow();
    cli::SlotState state;
    state.identity = m_dir->filePath(QStringLiteral("modem-1"));
    state.port = state.identity;
    state.kind = kind;
    state.step = step;
    state.steps = step > 0 ? 7 : 0;
    state.reason = reason;
    if (!label.isEmpty())
        state.label = label;
    state.elapsedMs = 75000;
    m_window->showSlot(state);
    QCOMPARE(tileWord(QStringLiteral("modem-1")), word);
    QCOMPARE(tileColour(QStringLiteral("modem-1")), colour);
    QCOMPARE(tileText(QStringLiteral("modem-1"), "motivo"), reason);
    QCOMPARE(tileText(QStringLiteral("modem-1"), "etiquetaDoModem"),
             label.isEmpty() ? QStringLiteral("sem etiqueta") : label);
    QCOMPARE(tileText(QStringLiteral("modem-1"), "tempo"),
             kind == Kind::Removed ? QString() : QStringLiteral("1:15"));
    QCOMPARE(tileText(QStringLiteral("modem-1"), "porta"), QStringLiteral("modem-1"));
}

// Eight slots: four modems written, one that refuses a setting, one that
// vanishes mid-write, one written and taken out, one plugged in late. Every
// tile ends in its word and colour, the counts add up, the trail holds a
// line per attachment, and Parar ends the station with nothing under way.
void TestBancada::eightSlotsComeAndGo()
{
    for (int i = 1; i <= 7; ++i)
        addSimulator(QStringLiteral("modem-%1").arg(i));
    m_sims[4]->setResponder(
        ModemSimulator::ReplyAlways("AT+PORT=", Reply{{0, QByteArrayLiteral("ERROR\r\n")}}));
    m_sims[5]->setResponder(HangsUpAfter(*m_sims[5], "AT+SERV="));
    m_window = makeWindow();
    QVERIFY(m_window->start());

    const QColor green(0x2e, 0x7d, 0x32), red(0xc6, 0x28, 0x28), grey(0x75, 0x75, 0x75);
    QTRY_VERIFY2_WITH_TIMEOUT(tileWord(QStringLiteral("modem-7")) == u"OK",
                              "modem-7 written and verified", kModemLimitMs);
    m_sims[6]->stop();
    // A modem put in once the others are at work.
    ModemSimulator &late = addSimulator(QStringLiteral("modem-8"));
    Q_UNUSED(late);
    QTRY_VERIFY2_WITH_TIMEOUT(tileWord(QStringLiteral("modem-7")) == u"retirado",
                              "modem-7 seen taken out", kModemLimitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->counts().of(AttachmentOutcome::Pass) == 6 &&
                                  m_window->counts().of(AttachmentOutcome::Fail) == 1 &&
                                  m_window->counts().of(AttachmentOutcome::Aborted) == 1,
                              "every attachment's verdict", kModemLimitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(tileWord(QStringLiteral("modem-6")) == u"retirado",
                              "modem-6 seen gone after vanishing", kModemLimitMs);

    for (const QString &link :
         {QStringLiteral("modem-1"), QStringLiteral("modem-2"), QStringLiteral("modem-3"),
          QStringLiteral("modem-4"), QStringLiteral("modem-8")}) {
        QCOMPARE(tileWord(link), QStringLiteral("OK"));
        QCOMPARE(tileColour(link), green);
    }
    QCOMPARE(tileWord(QStringLiteral("modem-5")), QStringLiteral("FALHOU"));
    QCOMPARE(tileColour(QStringLiteral("modem-5")), red);
    QVERIFY2(tileText(QStringLiteral("modem-5"), "motivo").contains(QStringLiteral("recusou")),
             qPrintable(tileText(QStringLiteral("modem-5"), "motivo")));
    QCOMPARE(tileColour(QStringLiteral("modem-6")), grey);
    QCOMPARE(tileText(QStringLiteral("modem-6"), "motivo"), QStringLiteral("último: INTERROMPIDO"));
    QCOMPARE(tileColour(QStringLiteral("modem-7")), grey);
    QCOMPARE(tileText(QStringLiteral("modem-7"), "motivo"), QStringLiteral("último: OK"));

    QCOMPARE(countText("contagemOk"), QStringLiteral("OK 6"));
    QCOMPARE(countText("contagemFalhou"), QStringLiteral("falhou 1"));
    QCOMPARE(countText("contagemErro"), QStringLiteral("erro 0"));
    QCOMPARE(countText("contagemInterrompido"), QStringLiteral("interrompido 1"));
    auto *recent = m_window->findChild<QListWidget *>(QStringLiteral("ultimos"));
    QCOMPARE(recent->count(), 8);
    // The tiles and counts say what the trail says.
    QStringList outcomes;
    for (const QJsonObject &record : trailRecords())
        outcomes << record.value(QStringLiteral("outcome")).toString();
    QCOMPARE(outcomes.size(), 8);
    QCOMPARE(outcomes.count(QStringLiteral("pass")), 6);
    QCOMPARE(outcomes.count(QStringLiteral("fail")), 1);
    QCOMPARE(outcomes.count(QStringLiteral("aborted")), 1);

    QSignalSpy stopped(m_window.get(), &BancadaWindow::stopped);
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("parar")), Qt::LeftButton);
    QVERIFY2(stopped.wait(waits::kEventMs), "the station to end with nothing under way");
    QVERIFY(!m_window->running());
    QVERIFY(m_window->findChild<QPushButton *>(QStringLiteral("iniciar"))->isEnabled());
    // The tiles stay as they were: the modems are still on the bench.
    QCOMPARE(tileWord(QStringLiteral("modem-1")), QStringLiteral("OK"));
}

// Parar while a modem is being written: once, the write goes to its end and
// is verified; twice, it stops before its next command, and the unit, written
// in part, failed.
void TestBancada::stopLetsWritesFinish_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("once") << 1 << "OK"
                          << "pass";
    QTest::newRow("twice") << 2 << "FALHOU"
                           << "fail";
}

void TestBancada::stopLetsWritesFinish()
{
    QFETCH(int, presses);
    QFETCH(QString, word);
    QFETCH(QString, outcome);
    // A write of seven settings takes seconds with the modem's pauses: both
    // presses come before its end.
    addSimulator(QStringLiteral("modem-1"));
    m_window = makeWindow();
    QVERIFY(m_window->start());
    QTRY_VERIFY2_WITH_TIMEOUT(tileWord(QStringLiteral("modem-1")).startsWith(u"gravando"),
                              "the modem's write under way", kModemLimitMs);
    auto *stop = m_window->findChild<QPushButton *>(QStringLiteral("parar"));
    QSignalSpy stopped(m_window.get(), &BancadaWindow::stopped);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(stop->text(), QStringLiteral("Parar já"));
    QVERIFY(m_window->running());
    if (presses == 2)
        QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY2(stopped.wait(kModemLimitMs), "the station to end");
    QCOMPARE(tileWord(QStringLiteral("modem-1")), word);
    QCOMPARE(m_window->counts().of(AttachmentOutcome::Pass) +
                 m_window->counts().of(AttachmentOutcome::Fail),
             1);
    // The tile says what the trail says.
    QCOMPARE(trailRecords().size(), 1);
    QCOMPARE(trailRecords().first().value(QStringLiteral("outcome")).toString(), outcome);
    QCOMPARE(stop->text(), QStringLiteral("Parar"));
    QVERIFY(!stop->isEnabled());
}

// A scanner types its code and Enter into whatever has the focus: the line
// goes to the station as a label, and the button that had the focus is not
// pressed.
void TestBancada::scannedLineGoesToTheStationWhateverHasFocus()
{
    m_window = makeWindow();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY2(QTest::qWaitForWindowActive(m_window.get(), waits::kEventMs),
             "the window to become the active one");
    QVERIFY(m_window->start());
    QSignalSpy labels(m_window.get(), &BancadaWindow::labelGiven);
    auto *stop = m_window->findChild<QPushButton *>(QStringLiteral("parar"));
    auto *messages = m_window->findChild<QWidget *>(QStringLiteral("mensagens"));
    auto *labelLine = m_window->findChild<QLineEdit *>(QStringLiteral("etiqueta"));
    for (QWidget *focused : std::initializer_list<QWidget *>{stop, messages, labelLine}) {
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        // As the system delivers them: to the widget that has the focus.
        QTest::keyClicks(focused, QStringLiteral("AB 12-3"));
        QTest::keyClick(focused, Qt::Key_Return);
    }
    QCOMPARE(labels.size(), 3);
    for (const QList<QVariant> &given : std::as_const(labels))
        QCOMPARE(given.at(0).toString(), QStringLiteral("AB 12-3"));
    QVERIFY(m_window->running());
    QCOMPARE(stop->text(), QStringLiteral("Parar"));
    QVERIFY(labelLine->text().isEmpty());
    // Blanks alone are no label.
    stop->setFocus();
    QTest::keyClicks(stop, QStringLiteral("   "));
    QTest::keyClick(stop, Qt::Key_Return);
    QCOMPARE(labels.size(), 3);
    QCOMPARE(stop->text(), QStringLiteral("Parar"));
}

// A label scanned before the unit's modem answers waits for it, then shows
// on its tile and goes into its record; one corrected after the verdict is
// a line of its own in the trail, and the tile shows the new one.
void TestBancada::scannedLabelReachesItsUnit()
{
    addSimulator(QStringLiteral("modem-1"));
    m_window = makeWindow();
    QVERIFY(m_window->start());
    auto *labelLine = m_window->findChild<QLineEdit *>(QStringLiteral("etiqueta"));
    const auto scan = [labelLine](const QString &code) {
        QTest::keyClicks(labelLine, code);
        QTest::keyClick(labelLine, Qt::Key_Return);
    };
    scan(QStringLiteral("SN-77"));
    QTRY_VERIFY2_WITH_TIMEOUT(tileWord(QStringLiteral("modem-1")) == u"OK",
                              "the modem's verdict", kModemLimitMs);
    QCOMPARE(tileText(QStringLiteral("modem-1"), "etiquetaDoModem"), QStringLiteral("SN-77"));
    QCOMPARE(trailRecords().size(), 1);
    QCOMPARE(trailRecords().first().value(QStringLiteral("label")).toString(),
             QStringLiteral("SN-77"));

    scan(QStringLiteral("1=SN-78"));
    QTRY_COMPARE_WITH_TIMEOUT(tileText(QStringLiteral("modem-1"), "etiquetaDoModem"),
                              QStringLiteral("SN-78"), waits::kEventMs);
    QJsonObject labelLine2;
    for (const QJsonObject &line : trailLines())
        if (line.value(QStringLiteral("record")).toString() == u"label")
            labelLine2 = line;
    QCOMPARE(labelLine2.value(QStringLiteral("label")).toString(), QStringLiteral("SN-78"));
    QCOMPARE(labelLine2.value(QStringLiteral("attachment")),
             trailRecords().first().value(QStringLiteral("attachment")));
}

// With a fleet's server that cannot be reached, the bench goes on: the modem
// is written and its lines kept in the trail, and the window says how many
// wait for the server and since when.
void TestBancada::recordsWaitingForTheServerShown()
{
    addSimulator(QStringLiteral("modem-1"));
    BancadaSetup setup = DefaultBancadaSetup();
    setup.patterns = {m_dir->filePath(QStringLiteral("modem-*"))};
    setup.profilePath = m_dir->filePath(QStringLiteral("frota.json"));
    setup.trailPath = m_dir->filePath(QStringLiteral("trilha.jsonl"));
    setup.station = QStringLiteral("linha-3");
    // Nothing listens on port 1 of this machine.
    setup.storeAddress =
        QStringLiteral("postgresql://corvella@127.0.0.1:1/registros?sslmode=disable");
    m_window = std::make_unique<BancadaWindow>(setup);
    m_window->show();
    auto *backlog = m_window->findChild<QLabel *>(QStringLiteral("aguardandoServidor"));
    QVERIFY(backlog);
    QVERIFY(m_window->start());
    QVERIFY(backlog->isVisible());
    QTRY_VERIFY2_WITH_TIMEOUT(tileWord(QStringLiteral("modem-1")) == u"OK",
                              "the modem's verdict with the server away", kModemLimitMs);
    QCOMPARE(trailRecords().size(), 1);
    // Its started and finished lines.
    QTRY_VERIFY2_WITH_TIMEOUT(
        backlog->text().startsWith(u"2 registros aguardando o servidor desde "),
        qPrintable(QStringLiteral("the two lines told waiting, not: ") + backlog->text()),
        waits::kEventMs * 3);
}

// The profile is read once, shown by name and digest, and its field is
// locked while the station runs; a profile the rules refuse starts nothing.
void TestBancada::profileLockedWhileRunning()
{
    m_window = makeWindow();
    auto *profile = m_window->findChild<QLineEdit *>(QStringLiteral("perfil"));
    auto *situation = m_window->findChild<QLabel *>(QStringLiteral("situacao"));
    QFile bad(m_dir->filePath(QStringLiteral("ruim.json")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    QVERIFY(bad.write(R"({"port": 99999999})") > 0);
    bad.close();
    profile->setText(bad.fileName());
    QVERIFY(!m_window->start());
    QVERIFY2(situation->text().startsWith(u"perfil recusado"), qPrintable(situation->text()));
    QVERIFY(profile->isEnabled());

    profile->setText(m_dir->filePath(QStringLiteral("frota.json")));
    QVERIFY(m_window->start());
    QVERIFY(!profile->isEnabled());
    for (const char *name : {"portas", "registro", "estacao", "operador"})
        QVERIFY2(!m_window->findChild<QLineEdit *>(QString::fromLatin1(name))->isEnabled(), name);
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(kProfile, QCryptographicHash::Sha256).toHex().left(12));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("perfilEmUso"))->text(),
             QStringLiteral("perfil frota.json · sha256 ") + digest);
}

// The counts are the shift's, as the trail has them: earlier runs' lines
// after its last shift line, with an attachment a power cut left unfinished
// counted as cut short. Novo turno asks first; confirmed, the shift's line
// goes to the trail and the counts start from zero, also for the next
// Iniciar.
void TestBancada::countsFromTheTrailAndANewShift()
{
    const auto finished = [](const char *attachment, const char *result, int exitCode,
                             const char *outcome) {
        return QJsonObject{
            {QStringLiteral("schema"), 3},
            {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("record"), QStringLiteral("finished")},
            {QStringLiteral("attachment"), QString::fromLatin1(attachment)},
            {QStringLiteral("started"), QStringLiteral("2026-12-30T14:02:11.000Z")},
            {QStringLiteral("ended"), QStringLiteral("2026-12-30T14:02:33.000Z")},
            {QStringLiteral("port"), QStringLiteral("/dev/ttyUSB0")},
            {QStringLiteral("result"), QString::fromLatin1(result)},
            {QStringLiteral("exit_code"), exitCode},
            {QStringLiteral("outcome"), QString::fromLatin1(outcome)}};
    };
    const QList<QJsonObject> earlier{
        // Before the shift: a line of the first form and one of this one.
        QJsonObject{{QStringLiteral("started"), QStringLiteral("2026-12-14T09:14:03.120Z")},
                    {QStringLiteral("port"), QStringLiteral("/dev/ttyUSB0")},
                    {QStringLiteral("result"), QStringLiteral("ok")},
                    {QStringLiteral("exit_code"), 0}},
        finished("a1", "partial_write", 1, "fail"),
        QJsonObject{{QStringLiteral("schema"), 3},
                    {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {QStringLiteral("record"), QStringLiteral("shift")},
                    {QStringLiteral("at"), QStringLiteral("2026-12-30T14:00:00.000Z")},
                    {QStringLiteral("station"), QStringLiteral("linha-3")},
                    {QStringLiteral("operator"), QStringLiteral("Ana")}},
        finished("a2", "ok", 0, "pass"),
        finished("a3", "ok", 0, "pass"),
        finished("a4", "partial_write", 1, "fail"),
        finished("a5", "port_unavailable", 4, "error"),
        // Begun and never ended: closed as cut short when the trail opens.
        QJsonObject{{QStringLiteral("schema"), 3},
                    {QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {QStringLiteral("record"), QStringLiteral("started")},
                    {QStringLiteral("attachment"), QStringLiteral("a6")},
                    {QStringLiteral("started"), QStringLiteral("2026-12-30T14:05:00.000Z")},
                    {QStringLiteral("port"), QStringLiteral("/dev/ttyUSB1")},
                    {QStringLiteral("label"), QJsonValue()}},
    };
    {
        QFile trail(m_dir->filePath(QStringLiteral("trilha.jsonl")));
        QVERIFY(trail.open(QIODevice::WriteOnly));
        for (const QJsonObject &line : earlier)
            QVERIFY(trail.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n') > 0);
    }
    m_window = makeWindow();
    auto *newShift = m_window->findChild<QPushButton *>(QStringLiteral("novoTurno"));
    QVERIFY(!newShift->isEnabled());
    QVERIFY(m_window->start());
    QVERIFY(newShift->isEnabled());
    const auto shownCounts = [this] {
        return QStringList{countText("contagemOk"), countText("contagemFalhou"),
                           countText("contagemErro"), countText("contagemInterrompido")};
    };
    QCOMPARE(shownCounts(),
             (QStringList{QStringLiteral("OK 2"), QStringLiteral("falhou 1"),
                          QStringLiteral("erro 1"), QStringLiteral("interrompido 1")}));
    QCOMPARE(m_window->counts().of(AttachmentOutcome::Pass), 2);
    QCOMPARE(m_window->counts().of(AttachmentOutcome::Aborted), 1);
    const QString messages =
        m_window->findChild<QPlainTextEdit *>(QStringLiteral("mensagens"))->toPlainText();
    QVERIFY2(messages.contains(QStringLiteral("interrompido: /dev/ttyUSB1")), qPrintable(messages));
    const qsizetype linesBefore = trailLines().size();
    QCOMPARE(linesBefore, earlier.size() + 1);

    // Cancelled: nothing changes. Pressed twice (a double click), it asks
    // once.
    newShift->click();
    answerNewShift("cancelarNovoTurno");
    QCOMPARE(trailLines().size(), linesBefore);
    QCOMPARE(shownCounts().first(), QStringLiteral("OK 2"));

    answerNewShift("confirmarNovoTurno");
    const QStringList zero{QStringLiteral("OK 0"), QStringLiteral("falhou 0"),
                           QStringLiteral("erro 0"), QStringLiteral("interrompido 0")};
    QCOMPARE(shownCounts(), zero);
    QCOMPARE(m_window->counts(), cli::OutcomeCounts{});
    QCOMPARE(trailLines().size(), linesBefore + 1);
    const QJsonObject shift = trailLines().constLast();
    QCOMPARE(shift.value(QStringLiteral("record")).toString(), QStringLiteral("shift"));
    QCOMPARE(shift.value(QStringLiteral("station")).toString(), QStringLiteral("linha-3"));
    QCOMPARE(shift.value(QStringLiteral("operator")).toString(), QStringLiteral("Ana"));
    QVERIFY(QDateTime::fromString(shift.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs)
                .isValid());

    // Stopped and started again: the counts read from the trail are the new
    // shift's, and nothing is left unfinished to tell again.
    QSignalSpy stopped(m_window.get(), &BancadaWindow::stopped);
    QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("parar")), Qt::LeftButton);
    QVERIFY2(stopped.wait(waits::kEventMs), "the station to end with no modem");
    QVERIFY(!newShift->isEnabled());
    QCOMPARE(shownCounts(), zero);
    QVERIFY(m_window->start());
    QCOMPARE(shownCounts(), zero);
    QCOMPARE(trailLines().size(), linesBefore + 1);
}

// The program as a user starts it: its arguments choose the ports, the
// profile, the trail and the names, --start starts the station, and the
// modem's attachment reaches the trail.
void TestBancada::programStartedWithItsArguments()
{
    addSimulator(QStringLiteral("modem-1"));
    // One copy runs per user: a folder of its own for the program's guard,
    // so that a bench window open elsewhere for this user (another test
    // run) does not make this one step aside.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("run")));
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ProgramStart how;
    how.environment = QProcessEnvironment::systemEnvironment();
    how.environment->insert(QStringLiteral("XDG_RUNTIME_DIR"),
                            m_dir->filePath(QStringLiteral("run")));
    std::unique_ptr<QProcess> process = StartProgram(
        QStringLiteral(CORVELLA_BANCADA_BIN),
        {QStringLiteral("--profile"), m_dir->filePath(QStringLiteral("frota.json")),
         QStringLiteral("--audit"), m_dir->filePath(QStringLiteral("trilha.jsonl")),
         QStringLiteral("--station"), QStringLiteral("linha-3"), QStringLiteral("--operator=Ana"),
         QStringLiteral("--start"), m_dir->filePath(QStringLiteral("modem-*"))},
        how);
    const auto guard = qScopeGuard([&process] {
        process->kill();
        process->waitForFinished(waits::kEventMs);
    });
    QTRY_VERIFY2_WITH_TIMEOUT(trailRecords().size() == 1, "the modem's line in the trail",
                              kModemLimitMs);
    const QJsonObject record = trailRecords().first();
    QCOMPARE(record.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    QCOMPARE(record.value(QStringLiteral("station")).toString(), QStringLiteral("linha-3"));
    QCOMPARE(record.value(QStringLiteral("operator")).toString(), QStringLiteral("Ana"));
    QCOMPARE(record.value(QStringLiteral("profile")).toString(), QStringLiteral("frota.json"));
    QVERIFY2(process->state() == QProcess::Running, "the window still open");
}

QTEST_MAIN(TestBancada)
#include "tst_bancada.moc"
