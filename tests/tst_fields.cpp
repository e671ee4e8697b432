// The configuration field checks, driven through the real window: the
// operator types, pastes and moves the focus; the program writes texts and
// selects the DNS choice. Every result is read back from the widgets by
// their object names.
//
// The window gets no serial ports, so the start-up link finds none, stays
// busy and the presence poll never runs: nothing but these checks touches
// the fields.

#include "shell/uPrincipal.h"
#include "windowprobe.h"
#include "shell/widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QtTest>
#include <optional>
#include <memory>

namespace
{

const QString kInvalidCharacter = QStringLiteral("Caracter Inválido!");
const QString kBadAddress = QStringLiteral("Formato de IP inválido!");
const QString kIdleRange = QStringLiteral("Número Inválido (05 à 99)!");
const QString kSignalRange = QStringLiteral("Número Inválido (05 à 35)!");
// What a label shows before a check, to tell "left alone" from "cleared".
const QString kEarlier = QStringLiteral("mensagem anterior");

} // namespace

class TestFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
    template <typename T> T *control(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }
    FieldEdit *field(const QString &name) const { return control<FieldEdit>(name); }
    QLabel *label(const QString &name) const { return control<QLabel>(name); }
    std::optional<bool> flagOf(const QString &fieldName) const;
    void seedFlag(const QString &fieldName, bool valid);
    void showMessage(const QString &labelName, const QString &text);
    static QString labelOf(const QString &fieldName);

    bool enter(QWidget *widget);
    bool leave(QWidget *widget);
    bool clickItem(int index);

    std::unique_ptr<TfrmCorvella> m_window;
};

void TestFields::init()
{
    m_window = std::make_unique<TfrmCorvella>([] { return QStringList{}; });
    m_window->SetQuitRequest([] {});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The start-up link reports in the status label once it has run; only
    // then is the window settled, with the configuration fields disabled.
    QTRY_VERIFY_WITH_TIMEOUT(!WindowProbe(m_window).lblStatus()->text().isEmpty(), 10000);
    m_window->SetConfigControlsEnabled(true);
}

void TestFields::cleanup()
{
    m_window.reset();
}

std::optional<bool> TestFields::flagOf(const QString &fieldName) const
{
    const ModemSession::State &state = m_window->session().state();
    if (fieldName == "edtServidor")
        return state.bServerValid;
    if (fieldName == "edtOcioso")
        return state.bIdleValid;
    if (fieldName == "edtSinal")
        return state.bSignalValid;
    return std::nullopt;
}

// Brings a field's validity flag to valid the way the operator would, by a
// check of a value that gives it, and puts the field and its label back as
// they were.
void TestFields::seedFlag(const QString &fieldName, bool valid)
{
    FieldEdit *edit = field(fieldName);
    QLabel *message = label(labelOf(fieldName));
    RadioGroup *dns = WindowProbe(m_window).rgDNS();
    const QString text = edit->text();
    const QString shown = message->text();
    const int dnsItem = dns->itemIndex();
    {
        const QSignalBlocker quietDns(dns);
        const QSignalBlocker quietEdit(edit);
        ModemSession &session = m_window->session();
        if (fieldName == "edtServidor") {
            // Any text is a valid server with DNS on; three pieces are not
            // an address with DNS off.
            dns->setItemIndex(valid ? 1 : 0);
            edit->setText(valid ? QStringLiteral("servidor") : QStringLiteral("1.2.3"));
            session.edtServidorExit();
        } else {
            edit->setText(valid ? QStringLiteral("10") : QStringLiteral("1"));
            if (fieldName == "edtOcioso")
                session.edtOciosoExit();
            else
                session.edtSinalExit();
        }
        dns->setItemIndex(dnsItem);
        edit->setText(text);
    }
    showMessage(labelOf(fieldName), shown);
    QCOMPARE(flagOf(fieldName), std::optional<bool>(valid));
}

void TestFields::showMessage(const QString &labelName, const QString &text)
{
    using Message = ModemForm::FieldMessage;
    const Message which = labelName == "lblErrPorta"    ? Message::Port
                          : labelName == "lblErrOcioso" ? Message::Idle
                          : labelName == "lblErrSinal"  ? Message::Signal
                                                        : Message::Server;
    m_window->SetFieldMessage(which, text);
}

QString TestFields::labelOf(const QString &fieldName)
{
    if (fieldName == "edtPorta")
        return "lblErrPorta";
    if (fieldName == "edtOcioso")
        return "lblErrOcioso";
    if (fieldName == "edtSinal")
        return "lblErrSinal";
    return "lblError";
}

// Clicks into the widget as the operator would (a drop-down list takes the
// focus from the keyboard instead, so that no popup opens).
bool TestFields::enter(QWidget *widget)
{
    if (qobject_cast<QComboBox *>(widget))
        widget->setFocus(Qt::TabFocusReason);
    else
        QTest::mouseClick(widget, Qt::LeftButton);
    return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 5000);
}

// Leaves the widget with the Tab key; its exit check runs as the focus goes.
bool TestFields::leave(QWidget *widget)
{
    QTest::keyClick(widget, Qt::Key_Tab);
    return QTest::qWaitFor([widget] { return QApplication::focusWidget() != widget; }, 5000);
}

// Clicks the DNS item (0 "Desativado", 1 "Ativado") on its indicator.
bool TestFields::clickItem(int index)
{
    QRadioButton *item = WindowProbe(m_window).rgDNS()->items().value(index);
    if (!item)
        return false;
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    return QTest::qWaitFor(
        [this, index] { return WindowProbe(m_window).rgDNS()->itemIndex() == index; }, 5000);
}

// --- Server address ---------------------------------------------------------

void TestFields::serverExit_data()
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

void TestFields::serverExit()
{
    QFETCH(QString, typed);
    QFETCH(bool, dnsOn);
    QFETCH(bool, validBefore);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    FieldEdit *edtServidor = field("edtServidor");
    QLabel *lblError = label("lblError");
    QVERIFY(edtServidor && lblError);

    if (dnsOn)
        QVERIFY(clickItem(1));
    // Switching DNS runs the check on the (empty) field; start afresh.
    edtServidor->clear();
    seedFlag("edtServidor", validBefore);
    showMessage("lblError", kEarlier);

    QVERIFY(enter(edtServidor));
    QTest::keyClicks(edtServidor, typed);
    QCOMPARE(edtServidor->text(), typed);
    QVERIFY(leave(edtServidor));

    QCOMPARE(edtServidor->text(), expectedText);
    QCOMPARE(lblError->text(), expectedLabel);
    QCOMPARE(m_window->session().state().bServerValid, expectedValid);
}

void TestFields::dnsSwitch_data()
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

void TestFields::dnsSwitch()
{
    QFETCH(int, startItem);
    QFETCH(QString, typed);
    QFETCH(int, clickedItem);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    FieldEdit *edtServidor = field("edtServidor");
    QLabel *lblError = label("lblError");
    QVERIFY(edtServidor && lblError);

    if (startItem != WindowProbe(m_window).rgDNS()->itemIndex())
        QVERIFY(clickItem(startItem));
    edtServidor->clear();
    seedFlag("edtServidor", false);
    showMessage("lblError", kEarlier);

    QVERIFY(enter(edtServidor));
    QTest::keyClicks(edtServidor, typed);
    QVERIFY(clickItem(clickedItem));

    QCOMPARE(edtServidor->text(), expectedText);
    QCOMPARE(lblError->text(), expectedLabel);
    QCOMPARE(m_window->session().state().bServerValid, expectedValid);
}

// The read writes the modem's own server text into the field; tabs and zero
// characters cannot be typed but can come that way. The check then runs
// when the field loses the focus, as it does before the send.
void TestFields::serverWrittenByProgram_data()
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

void TestFields::serverWrittenByProgram()
{
    QFETCH(QString, written);
    QFETCH(bool, dnsOn);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    FieldEdit *edtServidor = field("edtServidor");
    QLabel *lblError = label("lblError");
    QVERIFY(edtServidor && lblError);

    if (dnsOn)
        QVERIFY(clickItem(1));
    edtServidor->clear();
    seedFlag("edtServidor", !expectedValid);
    showMessage("lblError", kEarlier);

    QVERIFY(enter(edtServidor));
    edtServidor->setText(written);
    QCOMPARE(edtServidor->text(), written);
    QVERIFY(leave(edtServidor));

    QCOMPARE(edtServidor->text(), expectedText);
    QCOMPARE(lblError->text(), expectedLabel);
    QCOMPARE(m_window->session().state().bServerValid, expectedValid);
}

// --- Invalid characters while typing ----------------------------------------

void TestFields::invalidCharacter_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("caret"); // where the bad input goes; -1 at the end
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedLabel");

    QTest::newRow("idle, letter after digit")
        << "edtOcioso"
        << "1" << -1 << "a" << false << "1" << kInvalidCharacter;
    QTest::newRow("signal, letter after digit")
        << "edtSinal"
        << "3" << -1 << "z" << false << "3" << kInvalidCharacter;
    QTest::newRow("signal, blank after digit")
        << "edtSinal"
        << "3" << -1 << " " << false << "3" << kInvalidCharacter;
    // In the port field what is left converts again, which clears the
    // message; only an emptied field keeps it.
    QTest::newRow("port, letter after digits") << "edtPorta"
                                               << "80" << -1 << "a" << false << "80"
                                               << "";
    QTest::newRow("port, letter into empty field")
        << "edtPorta"
        << "" << -1 << "a" << false << "" << kInvalidCharacter;
    QTest::newRow("port, sign alone") << "edtPorta"
                                      << "" << -1 << "-" << false << "" << kInvalidCharacter;
    // The repair removes from the end, not the offending character.
    QTest::newRow("port, letter in the middle") << "edtPorta"
                                                << "123" << 1 << "a" << false << "1"
                                                << "";
    QTest::newRow("idle, two letters pasted")
        << "edtOcioso"
        << "" << -1 << "ab" << true << "" << kInvalidCharacter;
    QTest::newRow("port, pasted into digits") << "edtPorta"
                                              << "1" << -1 << "9x9" << true << "19"
                                              << "";
    // A leading hexadecimal marker is part of a number, not an invalid
    // character.
    QTest::newRow("port, hexadecimal marker pasted") << "edtPorta"
                                                     << "" << -1 << "x12" << true << "x12"
                                                     << "";
    QTest::newRow("port, pasted into empty field")
        << "edtPorta"
        << "" << -1 << "q12" << true << "" << kInvalidCharacter;
}

void TestFields::invalidCharacter()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(int, caret);
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);

    FieldEdit *edit = field(fieldName);
    QLabel *errorLabel = label(labelOf(fieldName));
    QVERIFY(edit && errorLabel);

    QVERIFY(enter(edit));
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(errorLabel->text(), QString());
    if (caret >= 0) {
        QTest::keyClick(edit, Qt::Key_Home);
        for (int i = 0; i < caret; ++i)
            QTest::keyClick(edit, Qt::Key_Right);
        QCOMPARE(edit->cursorPosition(), caret);
    }

    if (pasted) {
        QApplication::clipboard()->setText(input);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(edit, input);
    }

    QCOMPARE(edit->text(), expectedText);
    QCOMPARE(errorLabel->text(), expectedLabel);
    // The operator goes on typing at the end of what is left.
    QCOMPARE(edit->cursorPosition(), edit->text().length());
    QTest::keyClicks(edit, "4");
    QCOMPARE(edit->text(), expectedText + "4");
}

void TestFields::invalidCharacterKeptUntilExitPasses()
{
    FieldEdit *edtOcioso = field("edtOcioso");
    QLabel *lblErrOcioso = label("lblErrOcioso");
    QVERIFY(edtOcioso && lblErrOcioso);

    QVERIFY(enter(edtOcioso));
    QTest::keyClicks(edtOcioso, "1a");
    QCOMPARE(edtOcioso->text(), QString("1"));
    QCOMPARE(lblErrOcioso->text(), kInvalidCharacter);

    // A valid digit does not take the message away; only the exit check does.
    QTest::keyClicks(edtOcioso, "5");
    QCOMPARE(edtOcioso->text(), QString("15"));
    QCOMPARE(lblErrOcioso->text(), kInvalidCharacter);

    QVERIFY(leave(edtOcioso));
    QCOMPARE(edtOcioso->text(), QString("15"));
    QCOMPARE(lblErrOcioso->text(), QString());
    QVERIFY(m_window->session().state().bIdleValid);
}

// --- Exit checks of the number fields ----------------------------------------

void TestFields::exitChecks_data()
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

    QTest::newRow("idle 7") << "edtOcioso"
                            << "type"
                            << "7"
                            << "07"
                            << "" << true;
    QTest::newRow("idle 05") << "edtOcioso"
                             << "type"
                             << "05"
                             << "05"
                             << "" << true;
    QTest::newRow("idle 99") << "edtOcioso"
                             << "type"
                             << "99"
                             << "99"
                             << "" << true;
    QTest::newRow("idle 4") << "edtOcioso"
                            << "type"
                            << "4"
                            << "4" << kIdleRange << false;
    QTest::newRow("idle 00") << "edtOcioso"
                             << "type"
                             << "00"
                             << "00" << kIdleRange << false;
    QTest::newRow("idle empty") << "edtOcioso"
                                << "type"
                                << ""
                                << "05" << kEarlier << false;
    QTest::newRow("idle 100 written") << "edtOcioso"
                                      << "program"
                                      << "100"
                                      << "100" << kIdleRange << false;
    QTest::newRow("idle hexadecimal written") << "edtOcioso"
                                              << "program"
                                              << "0x0A"
                                              << "10"
                                              << "" << true;
    QTest::newRow("idle leading blank written") << "edtOcioso"
                                                << "program"
                                                << " 7"
                                                << "07"
                                                << "" << true;
    // The exit check repairs the text itself and then runs again on it.
    QTest::newRow("idle letter met at exit") << "edtOcioso"
                                             << "silent"
                                             << "7x"
                                             << "07"
                                             << "" << true;
    QTest::newRow("idle letters only met at exit") << "edtOcioso"
                                                   << "silent"
                                                   << "ab"
                                                   << "05" << kInvalidCharacter << false;

    QTest::newRow("signal 35") << "edtSinal"
                               << "type"
                               << "35"
                               << "35"
                               << "" << true;
    QTest::newRow("signal 36") << "edtSinal"
                               << "type"
                               << "36"
                               << "36" << kSignalRange << false;
    QTest::newRow("signal 5") << "edtSinal"
                              << "type"
                              << "5"
                              << "05"
                              << "" << true;
    QTest::newRow("signal 4") << "edtSinal"
                              << "type"
                              << "4"
                              << "4" << kSignalRange << false;
    QTest::newRow("signal empty") << "edtSinal"
                                  << "type"
                                  << ""
                                  << "05" << kEarlier << false;
    QTest::newRow("signal negative written") << "edtSinal"
                                             << "program"
                                             << "-5"
                                             << "-5" << kSignalRange << false;
    QTest::newRow("signal letter met at exit") << "edtSinal"
                                               << "silent"
                                               << "36!"
                                               << "36" << kSignalRange << false;

    QTest::newRow("port 80") << "edtPorta"
                             << "type"
                             << "80"
                             << "00080"
                             << "" << false;
    QTest::newRow("port 00080") << "edtPorta"
                                << "type"
                                << "00080"
                                << "00080"
                                << "" << false;
    QTest::newRow("port 65535") << "edtPorta"
                                << "type"
                                << "65535"
                                << "65535"
                                << "" << false;
    QTest::newRow("port 70000") << "edtPorta"
                                << "type"
                                << "70000"
                                << "65535"
                                << "" << false;
    QTest::newRow("port 99999") << "edtPorta"
                                << "type"
                                << "99999"
                                << "65535"
                                << "" << false;
    // The default the check writes converts, which clears the message.
    QTest::newRow("port empty") << "edtPorta"
                                << "type"
                                << ""
                                << "00000"
                                << "" << false;
    // Program writes are not cut to five characters.
    QTest::newRow("port six digits written") << "edtPorta"
                                             << "program"
                                             << "123456"
                                             << "65535"
                                             << "" << false;
    QTest::newRow("port hexadecimal written") << "edtPorta"
                                              << "program"
                                              << "0x10"
                                              << "00016"
                                              << "" << false;
    // A TCP port is never negative.
    QTest::newRow("port negative written") << "edtPorta"
                                           << "program"
                                           << "-5"
                                           << "00000"
                                           << "" << false;
    QTest::newRow("port negative hexadecimal written") << "edtPorta"
                                                       << "program"
                                                       << "-0x10"
                                                       << "00000"
                                                       << "" << false;
    QTest::newRow("port letter met at exit") << "edtPorta"
                                             << "silent"
                                             << "80x"
                                             << "00080"
                                             << "" << false;
    QTest::newRow("port letters only met at exit") << "edtPorta"
                                                   << "silent"
                                                   << "xy"
                                                   << "00000"
                                                   << "" << false;
}

void TestFields::exitChecks()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedLabel);
    QFETCH(bool, expectedValid);

    FieldEdit *edit = field(fieldName);
    QLabel *errorLabel = label(labelOf(fieldName));
    QVERIFY(edit && errorLabel);
    const bool hasFlag = flagOf(fieldName).has_value();

    // Each run decides afresh, so a flag set beforehand must not survive a
    // refused value.
    if (hasFlag)
        seedFlag(fieldName, true);
    showMessage(labelOf(fieldName), kEarlier);

    QVERIFY(enter(edit));
    if (how == "type") {
        QTest::keyClicks(edit, text);
    } else {
        const bool blocked = how == "silent" && edit->blockSignals(true);
        edit->setText(text);
        edit->blockSignals(blocked);
    }
    QCOMPARE(edit->text(), text);
    QVERIFY(leave(edit));

    QCOMPARE(edit->text(), expectedText);
    QCOMPARE(errorLabel->text(), expectedLabel);
    if (hasFlag)
        QCOMPARE(*flagOf(fieldName), expectedValid);
}

void TestFields::emptyIdleBecomesValidOnSecondExit()
{
    FieldEdit *edtOcioso = field("edtOcioso");
    QVERIFY(edtOcioso);

    QVERIFY(enter(edtOcioso));
    QVERIFY(leave(edtOcioso));
    QCOMPARE(edtOcioso->text(), QString("05"));
    QVERIFY(!m_window->session().state().bIdleValid);

    QVERIFY(enter(edtOcioso));
    QVERIFY(leave(edtOcioso));
    QCOMPARE(edtOcioso->text(), QString("05"));
    QVERIFY(m_window->session().state().bIdleValid);
}

// --- Operator list -------------------------------------------------------------

void TestFields::operatorListExit_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("no selection") << -1 << "4 - Oi";
    QTest::newRow("selection kept") << 5 << "6 - Tim";
}

void TestFields::operatorListExit()
{
    QFETCH(int, selected);
    QFETCH(QString, expectedText);

    auto *cbxOperadora = control<QComboBox>("cbxOperadora");
    QVERIFY(cbxOperadora);
    QCOMPARE(cbxOperadora->currentIndex(), -1);
    cbxOperadora->setCurrentIndex(selected);

    QVERIFY(enter(cbxOperadora));
    QVERIFY(leave(cbxOperadora));

    QCOMPARE(cbxOperadora->currentText(), expectedText);
}

QTEST_MAIN(TestFields)
#include "tst_fields.moc"
