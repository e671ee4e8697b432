// The configuration field checks, each row run twice: through the real
// window, where the operator types and pastes (within the fields' typing
// limits), leaves a field by the keyboard or a click and clicks the DNS
// items, every result read back from the widgets by their object names; and
// on a session with an in-memory form, whose writes run the checks as the
// window's controls do. Both run the change checks every write runs nested
// inside it (a keystroke, a paste or the program's own write), the exit
// checks leaving a field runs, and the DNS switch.
//
// The window gets no serial ports, so the start-up link finds none, stays
// busy and the presence poll never runs: nothing but these checks touches
// the fields.

#include "rules/commandset.h"
#include "session/memoryform.h"
#include "session/modemsession.h"
#include "shell/uPrincipal.h"
#include "shell/widgets.h"
#include "windowprobe.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using Field = ModemForm::Field;
using FieldMessage = ModemForm::FieldMessage;
using settings::Setting;

namespace
{

const QString kInvalidCharacter = QStringLiteral("Caracter Inválido!");
const QString kBadAddress = QStringLiteral("Formato de IP inválido!");
const QString kIdleRange = QStringLiteral("Número Inválido (05 à 99)!");
const QString kSignalRange = QStringLiteral("Número Inválido (05 à 35)!");
// What a label shows before a check, to tell "left alone" from "cleared".
const QString kEarlier = QStringLiteral("mensagem anterior");

// Where each row runs.
enum class Target { Window, Memory };

Field FieldNamed(const QString &name)
{
    if (name == "edtPorta")
        return Field::Port;
    if (name == "edtOcioso")
        return Field::Idle;
    if (name == "edtSinal")
        return Field::Signal;
    return Field::Server;
}

FieldMessage MessageOf(Field field)
{
    switch (field) {
    case Field::Port:
        return FieldMessage::Port;
    case Field::Idle:
        return FieldMessage::Idle;
    case Field::Signal:
        return FieldMessage::Signal;
    case Field::Server:
        break;
    }
    return FieldMessage::Server;
}

// How a test reaches the form, the operator's way where there is one. Every
// step that can fail on the way (a focus change, a click) says so.
class Driver
{
public:
    virtual ~Driver() = default;

    virtual ModemForm &form() = 0;
    virtual ModemSession &session() = 0;
    // The label beside the field.
    virtual QString message(Field field) const = 0;
    // The operator list's shown entry.
    virtual QString operatorText() const = 0;
    // Where the operator's next character goes.
    virtual int caret(Field field) const = 0;
    virtual bool placeCaret(Field field, int position) = 0;

    // The operator's input at the caret: typed one character (one change)
    // at a time, or pasted in one change.
    virtual bool type(Field field, const QString &text) = 0;
    virtual bool paste(Field field, const QString &text) = 0;
    // The program's write of the whole text, which runs the change check.
    virtual bool write(Field field, const QString &text) = 0;
    // A write whose change check does not run.
    virtual bool writeSilently(Field field, const QString &text) = 0;
    // The focus leaves the setting's field: its exit check runs.
    virtual bool leave(Setting setting) = 0;
    // The operator picks a DNS item; from the server field, which is left
    // before the choice changes.
    virtual bool selectDns(int index) = 0;
    // Runs what changes the form with no change check running.
    virtual void quietly(const std::function<void()> &change) = 0;
};

// The real window, driven by its widgets.
class WindowDriver : public Driver
{
public:
    bool start()
    {
        m_window = std::make_unique<TfrmCorvella>([] { return QStringList{}; });
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return false;
        // The start-up link reports in the status label once it has run;
        // only then is the window settled, with the configuration fields
        // disabled.
        if (!QTest::qWaitFor(
                [this] { return !WindowProbe(m_window).lblStatus()->text().isEmpty(); }, 10000))
            return false;
        m_window->SetConfigControlsEnabled(true);
        return true;
    }

    ModemForm &form() override { return *m_window; }
    ModemSession &session() override { return m_window->session(); }
    QString message(Field field) const override { return label(field)->text(); }
    QString operatorText() const override { return combo()->currentText(); }
    int caret(Field field) const override { return edit(field)->cursorPosition(); }

    bool placeCaret(Field field, int position) override
    {
        FieldEdit *e = edit(field);
        if (!enter(e))
            return false;
        QTest::keyClick(e, Qt::Key_Home);
        for (int i = 0; i < position; ++i)
            QTest::keyClick(e, Qt::Key_Right);
        return e->cursorPosition() == position;
    }

    bool type(Field field, const QString &text) override
    {
        if (!enter(edit(field)))
            return false;
        QTest::keyClicks(edit(field), text);
        return true;
    }

    bool paste(Field field, const QString &text) override
    {
        if (!enter(edit(field)))
            return false;
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit(field), Qt::Key_V, Qt::ControlModifier);
        return true;
    }

    bool write(Field field, const QString &text) override
    {
        if (!enter(edit(field)))
            return false;
        edit(field)->setText(text);
        return true;
    }

    bool writeSilently(Field field, const QString &text) override
    {
        if (!enter(edit(field)))
            return false;
        const QSignalBlocker quiet(edit(field));
        edit(field)->setText(text);
        return true;
    }

    bool leave(Setting setting) override
    {
        QWidget *widget = setting == Setting::Operator
                              ? static_cast<QWidget *>(combo())
                              : static_cast<QWidget *>(edit(ModemForm::FieldOf(setting)));
        if (!enter(widget))
            return false;
        QTest::keyClick(widget, Qt::Key_Tab);
        return QTest::qWaitFor([widget] { return QApplication::focusWidget() != widget; }, 5000);
    }

    // Clicks the item (0 "Desativado", 1 "Ativado") on its indicator.
    bool selectDns(int index) override
    {
        QRadioButton *item = WindowProbe(m_window).rgDNS()->items().value(index);
        if (!item)
            return false;
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
        return QTest::qWaitFor(
            [this, index] { return WindowProbe(m_window).rgDNS()->itemIndex() == index; }, 5000);
    }

    void quietly(const std::function<void()> &change) override
    {
        const QSignalBlocker quietDns(WindowProbe(m_window).rgDNS());
        std::vector<std::unique_ptr<QSignalBlocker>> quietEdits;
        for (const Field field : {Field::Server, Field::Port, Field::Idle, Field::Signal})
            quietEdits.push_back(std::make_unique<QSignalBlocker>(edit(field)));
        change();
    }

private:
    static QString nameOf(Field field)
    {
        switch (field) {
        case Field::Server:
            return "edtServidor";
        case Field::Port:
            return "edtPorta";
        case Field::Idle:
            return "edtOcioso";
        case Field::Signal:
            return "edtSinal";
        }
        return QString();
    }
    static QString labelNameOf(Field field)
    {
        switch (field) {
        case Field::Port:
            return "lblErrPorta";
        case Field::Idle:
            return "lblErrOcioso";
        case Field::Signal:
            return "lblErrSinal";
        case Field::Server:
            break;
        }
        return "lblError";
    }
    FieldEdit *edit(Field field) const { return m_window->findChild<FieldEdit *>(nameOf(field)); }
    QLabel *label(Field field) const { return m_window->findChild<QLabel *>(labelNameOf(field)); }
    QComboBox *combo() const { return m_window->findChild<QComboBox *>("cbxOperadora"); }

    // Clicks into the widget as the operator would (a drop-down list takes
    // the focus from the keyboard instead, so that no popup opens); nothing
    // when it has the focus already.
    static bool enter(QWidget *widget)
    {
        if (!widget)
            return false;
        if (QApplication::focusWidget() == widget)
            return true;
        if (qobject_cast<QComboBox *>(widget))
            widget->setFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(widget, Qt::LeftButton);
        return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 5000);
    }

    std::unique_ptr<TfrmCorvella> m_window;
};

// The in-memory form with a caret in each field, where the operator's next
// character goes, as a line edit has.
class CaretForm : public MemoryForm
{
public:
    int caret(Field field) const { return m_carets.value(field, FieldText(field).size()); }
    void setCaret(Field field, int position) { m_carets.insert(field, position); }
    void PlaceCaretAtEnd(Field field) override { setCaret(field, FieldText(field).size()); }

private:
    QMap<Field, int> m_carets;
};

// A session with no port on the in-memory form.
class MemoryDriver : public Driver
{
public:
    MemoryDriver() : m_session(m_form, [] { return QStringList{}; }) { m_form.attach(&m_session); }

    ModemForm &form() override { return m_form; }
    ModemSession &session() override { return m_session; }
    QString message(Field field) const override { return m_form.fieldMessage(MessageOf(field)); }
    QString operatorText() const override
    {
        return settings::EntryCaptions(settings::Setting::Operator).value(m_form.OperatorIndex());
    }
    int caret(Field field) const override { return m_form.caret(field); }

    bool placeCaret(Field field, int position) override
    {
        m_form.setCaret(field, position);
        return true;
    }

    bool type(Field field, const QString &text) override
    {
        for (const QChar c : text)
            paste(field, QString(c));
        return true;
    }

    bool paste(Field field, const QString &text) override
    {
        const int at = m_form.caret(field);
        const QString changed = QString(m_form.FieldText(field)).insert(at, text);
        // The caret follows the input unless the check places it.
        m_form.setCaret(field, at + text.size());
        m_form.SetFieldText(field, changed);
        return true;
    }

    bool write(Field field, const QString &text) override
    {
        m_form.setCaret(field, text.size());
        m_form.SetFieldText(field, text);
        return true;
    }

    bool writeSilently(Field field, const QString &text) override
    {
        quietly([&] { write(field, text); });
        return true;
    }

    bool leave(Setting setting) override
    {
        m_session.fieldLeft(setting);
        return true;
    }

    bool selectDns(int index) override
    {
        leave(Setting::Server);
        m_form.SetDnsIndex(index);
        return true;
    }

    void quietly(const std::function<void()> &change) override
    {
        m_form.attach(nullptr);
        change();
        m_form.attach(&m_session);
    }

private:
    CaretForm m_form;
    ModemSession m_session;
};

} // namespace

Q_DECLARE_METATYPE(Target)

class TestFieldChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void writesRunTheChecksAsTheControlsDo();

    void serverExit_data();
    void serverExit();
    void dnsSwitch_data();
    void dnsSwitch();
    void serverWrittenByProgram_data();
    void serverWrittenByProgram();

    void invalidCharacter_data();
    void invalidCharacter();
    void invalidCharacterKeptUntilExitPasses();

    void exitChecks_data();
    void exitChecks();
    void emptyIdleBecomesValidOnSecondExit();

    void operatorListExit_data();
    void operatorListExit();

private:
    std::optional<bool> flagOf(Field field) const;
    void seedFlag(Field field, bool valid);

    ModemForm &form() { return m_driver->form(); }

    std::unique_ptr<Driver> m_driver;
};

// Every row runs on the window and on the in-memory form.
void TestFieldChecks::initTestCase_data()
{
    QTest::addColumn<Target>("target");
    QTest::newRow("window") << Target::Window;
    QTest::newRow("memory") << Target::Memory;
}

void TestFieldChecks::init()
{
    QFETCH_GLOBAL(Target, target);
    if (target == Target::Memory) {
        m_driver = std::make_unique<MemoryDriver>();
        return;
    }
    auto window = std::make_unique<WindowDriver>();
    QVERIFY2(window->start(), "the window did not settle after its start-up link");
    m_driver = std::move(window);
}

void TestFieldChecks::cleanup()
{
    m_driver.reset();
}

std::optional<bool> TestFieldChecks::flagOf(Field field) const
{
    const ModemSession::State &state = m_driver->session().state();
    switch (field) {
    case Field::Server:
        return state.bServerValid;
    case Field::Idle:
        return state.bIdleValid;
    case Field::Signal:
        return state.bSignalValid;
    case Field::Port:
        break;
    }
    return std::nullopt;
}

// Brings a field's validity flag to the given value the way the operator
// would, by a check of a value that gives it, and puts the field, the DNS
// choice and the label back as they were, running no check on the way.
void TestFieldChecks::seedFlag(Field field, bool valid)
{
    const QString text = form().FieldText(field);
    const QString shown = m_driver->message(field);
    const int dnsItem = form().DnsIndex();
    m_driver->quietly([&] {
        if (field == Field::Server) {
            // Any text is a valid server with DNS on; three pieces are not
            // an address with DNS off.
            form().SetDnsIndex(valid ? 1 : 0);
            form().SetFieldText(field,
                                valid ? QStringLiteral("servidor") : QStringLiteral("1.2.3"));
        } else {
            form().SetFieldText(field, valid ? QStringLiteral("10") : QStringLiteral("1"));
        }
        m_driver->session().fieldLeft(ModemForm::SettingOf(field));
        form().SetDnsIndex(dnsItem);
        form().SetFieldText(field, text);
    });
    form().SetFieldMessage(MessageOf(field), shown);
    QCOMPARE(flagOf(field), std::optional<bool>(valid));
}

// --- The form stands in for the window -----------------------------------------

// A write runs the change check nested inside it, and only when the text
// changes; the DNS choice runs its check only when it changes.
void TestFieldChecks::writesRunTheChecksAsTheControlsDo()
{
    form().SetFieldText(Field::Idle, QStringLiteral("7a"));
    QCOMPARE(form().FieldText(Field::Idle), QStringLiteral("7"));
    QCOMPARE(m_driver->message(Field::Idle), kInvalidCharacter);

    form().SetFieldMessage(FieldMessage::Port, kEarlier);
    form().SetFieldText(Field::Port, QStringLiteral("12"));
    QCOMPARE(m_driver->message(Field::Port), QString());
    form().SetFieldMessage(FieldMessage::Port, kEarlier);
    form().SetFieldText(Field::Port, QStringLiteral("12"));
    QCOMPARE(m_driver->message(Field::Port), kEarlier);

    // Selecting the item already selected checks nothing.
    form().SetDnsIndex(0);
    QVERIFY(form().FieldText(Field::Server).isEmpty());
    // Another item runs the server check: an empty server becomes 0.0.0.0.
    form().SetDnsIndex(1);
    QCOMPARE(form().FieldText(Field::Server), QStringLiteral("0.0.0.0"));
    form().SetFieldText(Field::Server, QStringLiteral("modem.example"));
    form().SetDnsIndex(1);
    QCOMPARE(form().FieldText(Field::Server), QStringLiteral("modem.example"));
    // Back to "Desativado": a name is no address.
    form().SetDnsIndex(0);
    QCOMPARE(form().FieldText(Field::Server), QStringLiteral("0.0.0.0"));
}

// --- Server address ---------------------------------------------------------

void TestFieldChecks::serverExit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("dnsOn");
    QTest::addColumn<bool>("validBefore");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLabel");
    QTest::addColumn<bool>("expectedValid");

    // An address is rewritten without leading zeros and accepted, whatever
    // the rewrite gives.
    QTest::newRow("leading zeros") << "192.168.001.010" << false << false << "192.168.1.10"
                                   << "" << true;
    QTest::newRow("all zeros") << "000.000.000.000" << false << false << "0.0.0.0"
                               << "" << true;
    QTest::newRow("blanks dropped") << "10 . 0 . 0 . 1" << false << false << "10.0.0.1"
                                    << "" << true;
    QTest::newRow("piece above 255") << "1.2.3.300" << false << false << "0.0.0.0"
                                     << "" << true;
    QTest::newRow("empty last piece") << "1.2.3." << false << false << "1.2.3.0"
                                      << "" << true;
    QTest::newRow("dots only") << "..." << false << false << "0.0.0.0"
                               << "" << true;

    // Not three dots: refused, reported, left as typed.
    QTest::newRow("two dots") << "1.2.3" << false << true << "1.2.3" << kBadAddress << false;
    QTest::newRow("four dots") << "1.2.3.4.5" << false << true << "1.2.3.4.5" << kBadAddress
                               << false;
    QTest::newRow("blanks only") << "   " << false << true << "   " << kBadAddress << false;
    // A sign inside a piece would stop the rewrite half way; the address is
    // refused rather than sent cut short.
    QTest::newRow("sign in a piece")
        << "1.+2.3.4" << false << true << "1.+2.3.4" << kBadAddress << false;
    QTest::newRow("marker in a piece")
        << "1.2.3.$10" << false << true << "1.2.3.$10" << kBadAddress << false;
    // Quotes would make the rewrite take other pieces than the dots show.
    QTest::newRow("quoted digits in a piece")
        << "1.2.3.\"99\"9" << false << true << "1.2.3.\"99\"9" << kBadAddress << false;
    QTest::newRow("quoted start, four dots")
        << "\"1\"2.3.4.5" << false << true << "\"1\"2.3.4.5" << kBadAddress << false;

    // A host name with DNS off is replaced silently; the last verdict stands.
    QTest::newRow("host name, was valid")
        << "gprs.exemplo.com.br" << false << true << "0.0.0.0" << kEarlier << true;
    QTest::newRow("letter in address, was invalid")
        << "1.2.3.4x" << false << false << "0.0.0.0" << kEarlier << false;
    QTest::newRow("letter without dots") << "Z" << false << true << "0.0.0.0" << kEarlier << true;

    // With DNS on the modem resolves the text itself: anything goes as is.
    QTest::newRow("dns, host name")
        << "gprs.exemplo.com.br" << true << false << "gprs.exemplo.com.br" << kEarlier << true;
    QTest::newRow("dns, blanks kept")
        << " 1.2 . 3 " << true << false << " 1.2 . 3 " << kEarlier << true;
    QTest::newRow("dns, malformed address")
        << "1.2.3" << true << false << "1.2.3" << kEarlier << true;

    // An emptied field gets the empty address; nothing is judged.
    QTest::newRow("empty, was valid") << "" << false << true << "0.0.0.0" << kEarlier << true;
    QTest::newRow("empty, was invalid") << "" << false << false << "0.0.0.0" << kEarlier << false;
    QTest::newRow("dns, empty") << "" << true << false << "0.0.0.0" << kEarlier << false;
}

void TestFieldChecks::serverExit()
{
    QFETCH(QString, typed);
    QFETCH(bool, dnsOn);
    QFETCH(bool, validBefore);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    if (dnsOn)
        QVERIFY(m_driver->selectDns(1));
    // Switching DNS runs the check on the (empty) field; start afresh.
    QVERIFY(m_driver->write(Field::Server, QString()));
    seedFlag(Field::Server, validBefore);
    form().SetFieldMessage(FieldMessage::Server, kEarlier);

    QVERIFY(m_driver->type(Field::Server, typed));
    QCOMPARE(form().FieldText(Field::Server), typed);
    QVERIFY(m_driver->leave(Setting::Server));

    QCOMPARE(form().FieldText(Field::Server), expectedText);
    QCOMPARE(m_driver->message(Field::Server), expectedLabel);
    QCOMPARE(m_driver->session().state().bServerValid, expectedValid);
}

void TestFieldChecks::dnsSwitch_data()
{
    QTest::addColumn<int>("startItem");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("clickedItem");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLabel");
    QTest::addColumn<bool>("expectedValid");

    QTest::newRow("host name, DNS off")
        << 1 << "gprs.exemplo.com.br" << 0 << "0.0.0.0" << kEarlier << true;
    QTest::newRow("address, DNS off") << 1 << "010.000.001.200" << 0 << "10.0.1.200"
                                      << "" << true;
    QTest::newRow("malformed address, DNS off")
        << 1 << "1.2.3" << 0 << "1.2.3" << kBadAddress << false;
    // Leaving the field for the group has already refused the address; DNS
    // on then accepts it and leaves the message standing.
    QTest::newRow("malformed address, DNS on")
        << 0 << "1.2.3" << 1 << "1.2.3" << kBadAddress << true;
}

void TestFieldChecks::dnsSwitch()
{
    QFETCH(int, startItem);
    QFETCH(QString, typed);
    QFETCH(int, clickedItem);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    if (startItem != form().DnsIndex())
        QVERIFY(m_driver->selectDns(startItem));
    QVERIFY(m_driver->write(Field::Server, QString()));
    seedFlag(Field::Server, false);
    form().SetFieldMessage(FieldMessage::Server, kEarlier);

    QVERIFY(m_driver->type(Field::Server, typed));
    QVERIFY(m_driver->selectDns(clickedItem));

    QCOMPARE(form().DnsIndex(), clickedItem);
    QCOMPARE(form().FieldText(Field::Server), expectedText);
    QCOMPARE(m_driver->message(Field::Server), expectedLabel);
    QCOMPARE(m_driver->session().state().bServerValid, expectedValid);
}

// The read writes the modem's own server text into the field; tabs and zero
// characters cannot be typed but can come that way. The check then runs
// when the field is left, as it does before the send.
void TestFieldChecks::serverWrittenByProgram_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("dnsOn");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLabel");
    QTest::addColumn<bool>("expectedValid");

    // The field keeps the characters as written, for its exit check to judge.
    const QString zero(QChar(0));
    QTest::newRow("tab inside a piece")
        << "10.0.0.1\t0" << false << "10.0.0.1\t0" << kBadAddress << false;
    QTest::newRow("tab repeating a piece")
        << "1.2.3.200\t200" << false << "1.2.3.200\t200" << kBadAddress << false;
    QTest::newRow("zero character before a dot")
        << "1.2.3" + zero + ".4" << false << "1.2.3" + zero + ".4" << kBadAddress << false;
    QTest::newRow("address as written") << "192.168.001.010" << false << "192.168.1.10"
                                        << "" << true;
    QTest::newRow("piece above 255") << "1.2.3.300" << false << "0.0.0.0"
                                     << "" << true;
    // With DNS on the text goes as it stands; the send guards what it sends.
    QTest::newRow("dns, tab kept") << "10.0.0.1\t0" << true << "10.0.0.1\t0" << kEarlier << true;
}

void TestFieldChecks::serverWrittenByProgram()
{
    QFETCH(QString, written);
    QFETCH(bool, dnsOn);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    if (dnsOn)
        QVERIFY(m_driver->selectDns(1));
    QVERIFY(m_driver->write(Field::Server, QString()));
    seedFlag(Field::Server, !expectedValid);
    form().SetFieldMessage(FieldMessage::Server, kEarlier);

    QVERIFY(m_driver->write(Field::Server, written));
    QCOMPARE(form().FieldText(Field::Server), written);
    QVERIFY(m_driver->leave(Setting::Server));

    QCOMPARE(form().FieldText(Field::Server), expectedText);
    QCOMPARE(m_driver->message(Field::Server), expectedLabel);
    QCOMPARE(m_driver->session().state().bServerValid, expectedValid);
}

// --- Invalid characters while typing, pasting or written ----------------------

void TestFieldChecks::invalidCharacter_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed"); // what the field holds first
    QTest::addColumn<int>("caret");     // where the bad input goes; -1 at the end
    QTest::addColumn<QString>("input");
    // "typed", "pasted" at the caret, or "written" by the program in place
    // of the whole text.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLabel");

    // clang-format off
    QTest::newRow("idle, letter after digit")   << "edtOcioso" << "1" << -1 << "a" << "typed" << "1" << kInvalidCharacter;
    QTest::newRow("signal, letter after digit") << "edtSinal"  << "3" << -1 << "z" << "typed" << "3" << kInvalidCharacter;
    QTest::newRow("signal, blank after digit")  << "edtSinal"  << "3" << -1 << " " << "typed" << "3" << kInvalidCharacter;
    // In the port field what is left converts again, which clears the
    // message; only an emptied field keeps it.
    QTest::newRow("port, letter after digits")     << "edtPorta" << "80" << -1 << "a" << "typed" << "80" << "";
    QTest::newRow("port, letter into empty field") << "edtPorta" << ""   << -1 << "a" << "typed" << ""   << kInvalidCharacter;
    QTest::newRow("port, sign alone")              << "edtPorta" << ""   << -1 << "-" << "typed" << ""   << kInvalidCharacter;
    // The repair removes from the end, not the offending character, and
    // the caret goes to the end.
    QTest::newRow("port, letter in the middle") << "edtPorta"  << "123" << 1 << "a"   << "typed"  << "1"  << "";
    QTest::newRow("idle, two letters pasted")   << "edtOcioso" << ""   << -1 << "ab"  << "pasted" << ""   << kInvalidCharacter;
    QTest::newRow("port, pasted into digits")   << "edtPorta"  << "1"  << -1 << "9x9" << "pasted" << "19" << "";
    // The window's typing limit cuts the paste first; the check sees what
    // is left. (The in-memory form has no limit: the check cuts the rest.)
    QTest::newRow("idle, paste cut to the limit") << "edtOcioso" << "" << -1 << "1a2" << "pasted" << "1" << kInvalidCharacter;
    // A leading hexadecimal marker is part of a number, not an invalid
    // character.
    QTest::newRow("port, hexadecimal marker pasted") << "edtPorta" << "" << -1 << "x12" << "pasted" << "x12" << "";
    QTest::newRow("port, pasted into empty field")   << "edtPorta" << "" << -1 << "q12" << "pasted" << ""    << kInvalidCharacter;

    // A value read from a modem is written whole and repaired the same way.
    QTest::newRow("idle, letter written")                     << "edtOcioso" << ""  << -1 << "7a"   << "written" << "7"  << kInvalidCharacter;
    QTest::newRow("port, letters written after digits")       << "edtPorta"  << ""  << -1 << "12ab" << "written" << "12" << "";
    QTest::newRow("signal, letters only written over digits") << "edtSinal"  << "3" << -1 << "ab"   << "written" << ""   << kInvalidCharacter;
    // clang-format on
}

void TestFieldChecks::invalidCharacter()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(int, caret);
    QFETCH(QString, input);
    QFETCH(QString, how);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    const Field field = FieldNamed(fieldName);

    QVERIFY(m_driver->type(field, typed));
    QCOMPARE(form().FieldText(field), typed);
    QCOMPARE(m_driver->message(field), QString());
    if (caret >= 0)
        QVERIFY(m_driver->placeCaret(field, caret));

    if (how == "typed")
        QVERIFY(m_driver->type(field, input));
    else if (how == "pasted")
        QVERIFY(m_driver->paste(field, input));
    else
        QVERIFY(m_driver->write(field, input));

    QCOMPARE(form().FieldText(field), expectedText);
    QCOMPARE(m_driver->message(field), expectedLabel);
    // The operator goes on typing at the end of what is left.
    QCOMPARE(m_driver->caret(field), int(form().FieldText(field).size()));
    QVERIFY(m_driver->type(field, "4"));
    QCOMPARE(form().FieldText(field), expectedText + "4");
}

void TestFieldChecks::invalidCharacterKeptUntilExitPasses()
{
    QVERIFY(m_driver->type(Field::Idle, "1a"));
    QCOMPARE(form().FieldText(Field::Idle), QString("1"));
    QCOMPARE(m_driver->message(Field::Idle), kInvalidCharacter);

    // A valid digit does not take the message away; only the exit check does.
    QVERIFY(m_driver->type(Field::Idle, "5"));
    QCOMPARE(form().FieldText(Field::Idle), QString("15"));
    QCOMPARE(m_driver->message(Field::Idle), kInvalidCharacter);

    QVERIFY(m_driver->leave(Setting::Idle));
    QCOMPARE(form().FieldText(Field::Idle), QString("15"));
    QCOMPARE(m_driver->message(Field::Idle), QString());
    QVERIFY(m_driver->session().state().bIdleValid);
}

// --- Exit checks of the number fields ----------------------------------------

void TestFieldChecks::exitChecks_data()
{
    QTest::addColumn<QString>("fieldName");
    // How the text gets in: "type" (the operator's keys), "program" (a
    // write that runs the change check) or "silent" (a write whose change
    // check did not run, so the exit check meets the invalid text itself).
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLabel");
    QTest::addColumn<bool>("expectedValid"); // ignored for the port field

    // clang-format off
    QTest::newRow("idle 7")     << "edtOcioso" << "type" << "7"  << "07" << ""         << true;
    QTest::newRow("idle 05")    << "edtOcioso" << "type" << "05" << "05" << ""         << true;
    QTest::newRow("idle 99")    << "edtOcioso" << "type" << "99" << "99" << ""         << true;
    QTest::newRow("idle 4")     << "edtOcioso" << "type" << "4"  << "4"  << kIdleRange << false;
    QTest::newRow("idle 00")    << "edtOcioso" << "type" << "00" << "00" << kIdleRange << false;
    QTest::newRow("idle empty") << "edtOcioso" << "type" << ""   << "05" << kEarlier   << false;
    // Program writes are not cut to the typing limit.
    QTest::newRow("idle 100 written")           << "edtOcioso" << "program" << "100"  << "100" << kIdleRange << false;
    QTest::newRow("idle hexadecimal written")   << "edtOcioso" << "program" << "0x0A" << "10"  << ""         << true;
    QTest::newRow("idle leading blank written") << "edtOcioso" << "program" << " 7"   << "07"  << ""         << true;
    // The exit check repairs the text itself and then runs again on it.
    QTest::newRow("idle letter met at exit")       << "edtOcioso" << "silent" << "7x" << "07" << ""                << true;
    QTest::newRow("idle letters only met at exit") << "edtOcioso" << "silent" << "ab" << "05" << kInvalidCharacter << false;

    QTest::newRow("signal 35")    << "edtSinal" << "type" << "35" << "35" << ""           << true;
    QTest::newRow("signal 36")    << "edtSinal" << "type" << "36" << "36" << kSignalRange << false;
    QTest::newRow("signal 5")     << "edtSinal" << "type" << "5"  << "05" << ""           << true;
    QTest::newRow("signal 4")     << "edtSinal" << "type" << "4"  << "4"  << kSignalRange << false;
    QTest::newRow("signal empty") << "edtSinal" << "type" << ""   << "05" << kEarlier     << false;
    QTest::newRow("signal negative written")   << "edtSinal" << "program" << "-5"  << "-5" << kSignalRange << false;
    QTest::newRow("signal letter met at exit") << "edtSinal" << "silent"  << "36!" << "36" << kSignalRange << false;

    QTest::newRow("port 80")    << "edtPorta" << "type" << "80"    << "00080" << "" << false;
    QTest::newRow("port 00080") << "edtPorta" << "type" << "00080" << "00080" << "" << false;
    QTest::newRow("port 65535") << "edtPorta" << "type" << "65535" << "65535" << "" << false;
    QTest::newRow("port 70000") << "edtPorta" << "type" << "70000" << "65535" << "" << false;
    QTest::newRow("port 99999") << "edtPorta" << "type" << "99999" << "65535" << "" << false;
    // The default the check writes converts, which clears the message.
    QTest::newRow("port empty") << "edtPorta" << "type" << "" << "00000" << "" << false;
    // Program writes are not cut to five characters.
    QTest::newRow("port six digits written")  << "edtPorta" << "program" << "123456" << "65535" << "" << false;
    QTest::newRow("port hexadecimal written") << "edtPorta" << "program" << "0x10"   << "00016" << "" << false;
    // A TCP port is never negative.
    QTest::newRow("port negative written")             << "edtPorta" << "program" << "-5"    << "00000" << "" << false;
    QTest::newRow("port negative hexadecimal written") << "edtPorta" << "program" << "-0x10" << "00000" << "" << false;
    QTest::newRow("port letter met at exit")       << "edtPorta" << "silent" << "80x" << "00080" << "" << false;
    QTest::newRow("port letters only met at exit") << "edtPorta" << "silent" << "xy"  << "00000" << "" << false;
    // clang-format on
}

void TestFieldChecks::exitChecks()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);
    const Field field = FieldNamed(fieldName);
    const bool hasFlag = flagOf(field).has_value();

    // Each run decides afresh, so a flag set beforehand must not survive a
    // refused value.
    if (hasFlag)
        seedFlag(field, true);
    form().SetFieldMessage(MessageOf(field), kEarlier);

    if (how == "type")
        QVERIFY(m_driver->type(field, text));
    else if (how == "program")
        QVERIFY(m_driver->write(field, text));
    else
        QVERIFY(m_driver->writeSilently(field, text));
    QCOMPARE(form().FieldText(field), text);
    QVERIFY(m_driver->leave(ModemForm::SettingOf(field)));

    QCOMPARE(form().FieldText(field), expectedText);
    QCOMPARE(m_driver->message(field), expectedLabel);
    if (hasFlag)
        QCOMPARE(*flagOf(field), expectedValid);
}

void TestFieldChecks::emptyIdleBecomesValidOnSecondExit()
{
    QVERIFY(m_driver->leave(Setting::Idle));
    QCOMPARE(form().FieldText(Field::Idle), QString("05"));
    QVERIFY(!m_driver->session().state().bIdleValid);

    QVERIFY(m_driver->leave(Setting::Idle));
    QCOMPARE(form().FieldText(Field::Idle), QString("05"));
    QVERIFY(m_driver->session().state().bIdleValid);
}

// --- Operator list -------------------------------------------------------------

void TestFieldChecks::operatorListExit_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("no selection") << -1 << "4 - Oi";
    QTest::newRow("selection kept") << 5 << "6 - Tim";
}

void TestFieldChecks::operatorListExit()
{
    QFETCH(int, selected);
    QFETCH(QString, expectedText);

    QCOMPARE(form().OperatorIndex(), -1);
    form().SetOperatorIndex(selected);

    QVERIFY(m_driver->leave(Setting::Operator));

    QCOMPARE(m_driver->operatorText(), expectedText);
}

QTEST_MAIN(TestFieldChecks)
#include "tst_fieldchecks.moc"
