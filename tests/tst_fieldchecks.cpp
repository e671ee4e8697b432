// The configuration field checks, run by a session with no port on an
// in-memory form: the exit checks an operator's leaving a field runs, the
// change checks every write runs nested inside it (a keystroke, a paste or
// the program's own write), and the DNS switch. The form runs the checks on
// its writes as the window's controls do; the window's own tests drive the
// real widgets.

#include "rules/commandset.h"
#include "session/memoryform.h"
#include "session/modemsession.h"

#include <QMap>
#include <QtTest>

#include <memory>
#include <optional>

using Field = ModemForm::Field;
using FieldMessage = ModemForm::FieldMessage;

namespace
{

const QString kInvalidCharacter = QStringLiteral("Caracter Inválido!");
const QString kBadAddress = QStringLiteral("Formato de IP inválido!");
const QString kIdleRange = QStringLiteral("Número Inválido (05 à 99)!");
const QString kSignalRange = QStringLiteral("Número Inválido (05 à 35)!");
// What a label shows before a check, to tell "left alone" from "cleared".
const QString kEarlier = QStringLiteral("mensagem anterior");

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

} // namespace

class TestFieldChecks : public QObject
{
    Q_OBJECT

private slots:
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

    // The operator's input at the caret: typed one character (one change)
    // at a time, or pasted in one change.
    void type(Field field, const QString &text);
    void paste(Field field, const QString &text);
    // The program's write of the whole text, which runs the change check.
    void write(Field field, const QString &text);
    // A write whose change check does not run.
    void writeSilently(Field field, const QString &text);
    // The focus leaves the field: its exit check runs.
    void leave(Field field);
    // A click on a DNS item while the server field has the focus: the field
    // is left before the choice changes.
    void clickDnsItemFromServer(int index);

    std::unique_ptr<CaretForm> m_form;
    std::unique_ptr<ModemSession> m_session;
};

void TestFieldChecks::init()
{
    m_form = std::make_unique<CaretForm>();
    m_session = std::make_unique<ModemSession>(*m_form, [] { return QStringList{}; });
    m_form->attach(m_session.get());
}

void TestFieldChecks::cleanup()
{
    m_session.reset();
    m_form.reset();
}

std::optional<bool> TestFieldChecks::flagOf(Field field) const
{
    const ModemSession::State &state = m_session->state();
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
    const QString text = m_form->FieldText(field);
    const QString shown = m_form->fieldMessage(MessageOf(field));
    const int dnsItem = m_form->DnsIndex();
    m_form->attach(nullptr);
    if (field == Field::Server) {
        // Any text is a valid server with DNS on; three pieces are not an
        // address with DNS off.
        m_form->SetDnsIndex(valid ? 1 : 0);
        m_form->SetFieldText(field, valid ? QStringLiteral("servidor") : QStringLiteral("1.2.3"));
        m_session->fieldLeft(settings::Setting::Server);
    } else {
        m_form->SetFieldText(field, valid ? QStringLiteral("10") : QStringLiteral("1"));
        if (field == Field::Idle)
            m_session->fieldLeft(settings::Setting::Idle);
        else
            m_session->fieldLeft(settings::Setting::Signal);
    }
    m_form->SetDnsIndex(dnsItem);
    m_form->SetFieldText(field, text);
    m_form->SetFieldMessage(MessageOf(field), shown);
    m_form->attach(m_session.get());
    QCOMPARE(flagOf(field), std::optional<bool>(valid));
}

void TestFieldChecks::type(Field field, const QString &text)
{
    for (const QChar c : text)
        paste(field, QString(c));
}

void TestFieldChecks::paste(Field field, const QString &text)
{
    const int at = m_form->caret(field);
    const QString changed = QString(m_form->FieldText(field)).insert(at, text);
    // The caret follows the input unless the check places it.
    m_form->setCaret(field, at + text.size());
    m_form->SetFieldText(field, changed);
}

void TestFieldChecks::write(Field field, const QString &text)
{
    m_form->setCaret(field, text.size());
    m_form->SetFieldText(field, text);
}

void TestFieldChecks::writeSilently(Field field, const QString &text)
{
    m_form->attach(nullptr);
    write(field, text);
    m_form->attach(m_session.get());
}

void TestFieldChecks::leave(Field field)
{
    switch (field) {
    case Field::Server:
        m_session->fieldLeft(settings::Setting::Server);
        break;
    case Field::Port:
        m_session->fieldLeft(settings::Setting::Port);
        break;
    case Field::Idle:
        m_session->fieldLeft(settings::Setting::Idle);
        break;
    case Field::Signal:
        m_session->fieldLeft(settings::Setting::Signal);
        break;
    }
}

void TestFieldChecks::clickDnsItemFromServer(int index)
{
    leave(Field::Server);
    m_form->SetDnsIndex(index);
}

// --- The form stands in for the window -----------------------------------------

// A write runs the change check nested inside it, and only when the text
// changes; the DNS choice runs its check only when it changes.
void TestFieldChecks::writesRunTheChecksAsTheControlsDo()
{
    m_form->SetFieldText(Field::Idle, QStringLiteral("7a"));
    QCOMPARE(m_form->FieldText(Field::Idle), QStringLiteral("7"));
    QCOMPARE(m_form->fieldMessage(FieldMessage::Idle), kInvalidCharacter);

    m_form->SetFieldMessage(FieldMessage::Port, kEarlier);
    m_form->SetFieldText(Field::Port, QStringLiteral("12"));
    QCOMPARE(m_form->fieldMessage(FieldMessage::Port), QString());
    m_form->SetFieldMessage(FieldMessage::Port, kEarlier);
    m_form->SetFieldText(Field::Port, QStringLiteral("12"));
    QCOMPARE(m_form->fieldMessage(FieldMessage::Port), kEarlier);

    // Selecting the item already selected checks nothing.
    m_form->SetDnsIndex(0);
    QVERIFY(m_form->FieldText(Field::Server).isEmpty());
    // Another item runs the server check: an empty server becomes 0.0.0.0.
    m_form->SetDnsIndex(1);
    QCOMPARE(m_form->FieldText(Field::Server), QStringLiteral("0.0.0.0"));
    m_form->SetFieldText(Field::Server, QStringLiteral("modem.example"));
    m_form->SetDnsIndex(1);
    QCOMPARE(m_form->FieldText(Field::Server), QStringLiteral("modem.example"));
    // Back to "Desativado": a name is no address.
    m_form->SetDnsIndex(0);
    QCOMPARE(m_form->FieldText(Field::Server), QStringLiteral("0.0.0.0"));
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
        m_form->SetDnsIndex(1);
    // Switching DNS runs the check on the (empty) field; start afresh.
    write(Field::Server, QString());
    seedFlag(Field::Server, validBefore);
    m_form->SetFieldMessage(FieldMessage::Server, kEarlier);

    type(Field::Server, typed);
    QCOMPARE(m_form->FieldText(Field::Server), typed);
    leave(Field::Server);

    QCOMPARE(m_form->FieldText(Field::Server), expectedText);
    QCOMPARE(m_form->fieldMessage(FieldMessage::Server), expectedLabel);
    QCOMPARE(m_session->state().bServerValid, expectedValid);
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

    m_form->SetDnsIndex(startItem);
    write(Field::Server, QString());
    seedFlag(Field::Server, false);
    m_form->SetFieldMessage(FieldMessage::Server, kEarlier);

    type(Field::Server, typed);
    clickDnsItemFromServer(clickedItem);

    QCOMPARE(m_form->DnsIndex(), clickedItem);
    QCOMPARE(m_form->FieldText(Field::Server), expectedText);
    QCOMPARE(m_form->fieldMessage(FieldMessage::Server), expectedLabel);
    QCOMPARE(m_session->state().bServerValid, expectedValid);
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
        m_form->SetDnsIndex(1);
    write(Field::Server, QString());
    seedFlag(Field::Server, !expectedValid);
    m_form->SetFieldMessage(FieldMessage::Server, kEarlier);

    write(Field::Server, written);
    QCOMPARE(m_form->FieldText(Field::Server), written);
    leave(Field::Server);

    QCOMPARE(m_form->FieldText(Field::Server), expectedText);
    QCOMPARE(m_form->fieldMessage(FieldMessage::Server), expectedLabel);
    QCOMPARE(m_session->state().bServerValid, expectedValid);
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
    // The repair removes from the end, not the offending character.
    QTest::newRow("port, letter in the middle") << "edtPorta"  << "123" << 1 << "a"   << "typed"  << "1"  << "";
    QTest::newRow("idle, two letters pasted")   << "edtOcioso" << ""   << -1 << "ab"  << "pasted" << ""   << kInvalidCharacter;
    QTest::newRow("port, pasted into digits")   << "edtPorta"  << "1"  << -1 << "9x9" << "pasted" << "19" << "";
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
    const FieldMessage label = MessageOf(field);

    type(field, typed);
    QCOMPARE(m_form->FieldText(field), typed);
    QCOMPARE(m_form->fieldMessage(label), QString());
    if (caret >= 0)
        m_form->setCaret(field, caret);

    if (how == "typed")
        type(field, input);
    else if (how == "pasted")
        paste(field, input);
    else
        write(field, input);

    QCOMPARE(m_form->FieldText(field), expectedText);
    QCOMPARE(m_form->fieldMessage(label), expectedLabel);
    // The operator goes on typing at the end of what is left.
    QCOMPARE(m_form->caret(field), int(m_form->FieldText(field).size()));
    type(field, "4");
    QCOMPARE(m_form->FieldText(field), expectedText + "4");
}

void TestFieldChecks::invalidCharacterKeptUntilExitPasses()
{
    type(Field::Idle, "1a");
    QCOMPARE(m_form->FieldText(Field::Idle), QString("1"));
    QCOMPARE(m_form->fieldMessage(FieldMessage::Idle), kInvalidCharacter);

    // A valid digit does not take the message away; only the exit check does.
    type(Field::Idle, "5");
    QCOMPARE(m_form->FieldText(Field::Idle), QString("15"));
    QCOMPARE(m_form->fieldMessage(FieldMessage::Idle), kInvalidCharacter);

    leave(Field::Idle);
    QCOMPARE(m_form->FieldText(Field::Idle), QString("15"));
    QCOMPARE(m_form->fieldMessage(FieldMessage::Idle), QString());
    QVERIFY(m_session->state().bIdleValid);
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
    const FieldMessage label = MessageOf(field);
    const bool hasFlag = flagOf(field).has_value();

    // Each run decides afresh, so a flag set beforehand must not survive a
    // refused value.
    if (hasFlag)
        seedFlag(field, true);
    m_form->SetFieldMessage(label, kEarlier);

    if (how == "type")
        type(field, text);
    else if (how == "program")
        write(field, text);
    else
        writeSilently(field, text);
    QCOMPARE(m_form->FieldText(field), text);
    leave(field);

    QCOMPARE(m_form->FieldText(field), expectedText);
    QCOMPARE(m_form->fieldMessage(label), expectedLabel);
    if (hasFlag)
        QCOMPARE(*flagOf(field), expectedValid);
}

void TestFieldChecks::emptyIdleBecomesValidOnSecondExit()
{
    leave(Field::Idle);
    QCOMPARE(m_form->FieldText(Field::Idle), QString("05"));
    QVERIFY(!m_session->state().bIdleValid);

    leave(Field::Idle);
    QCOMPARE(m_form->FieldText(Field::Idle), QString("05"));
    QVERIFY(m_session->state().bIdleValid);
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

    QCOMPARE(m_form->OperatorIndex(), -1);
    m_form->SetOperatorIndex(selected);

    m_session->fieldLeft(settings::Setting::Operator);

    QCOMPARE(cmd::OperatorNames().value(m_form->OperatorIndex()), expectedText);
}

QTEST_GUILESS_MAIN(TestFieldChecks)
#include "tst_fieldchecks.moc"
