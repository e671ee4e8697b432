// The configuration field checks reached through the real window: the
// operator types and pastes (within the fields' typing limits), leaves a
// field by the keyboard or a click, and clicks the DNS items; the program
// writes texts past the typing limits or with the change check held back.
// Every result is read back from the widgets by their object names. The
// checks' full tables run headless, on a session and an in-memory form.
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
            session.fieldLeft(settings::Setting::Server);
        } else {
            edit->setText(valid ? QStringLiteral("10") : QStringLiteral("1"));
            if (fieldName == "edtOcioso")
                session.fieldLeft(settings::Setting::Idle);
            else
                session.fieldLeft(settings::Setting::Signal);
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

    // clang-format off
    // An address is rewritten without leading zeros and accepted.
    QTest::newRow("leading zeros")        << "192.168.001.010"     << false << false << "192.168.1.10"        << ""          << true;
    // Not three dots: refused, reported, left as typed.
    QTest::newRow("two dots")             << "1.2.3"               << false << true  << "1.2.3"               << kBadAddress << false;
    // A host name with DNS off is replaced silently; the last verdict stands.
    QTest::newRow("host name, was valid") << "gprs.exemplo.com.br" << false << true  << "0.0.0.0"             << kEarlier    << true;
    // With DNS on the modem resolves the text itself: anything goes as is.
    QTest::newRow("dns, host name")       << "gprs.exemplo.com.br" << true  << false << "gprs.exemplo.com.br" << kEarlier    << true;
    // An emptied field gets the empty address; nothing is judged.
    QTest::newRow("empty, was invalid")   << ""                    << false << false << "0.0.0.0"             << kEarlier    << false;
    // clang-format on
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

    // The field keeps the characters as written, for its exit check to judge.
    const QString zero(QChar(0));
    QTest::newRow("tab inside a piece")
        << "10.0.0.1\t0" << false << "10.0.0.1\t0" << kBadAddress << false;
    QTest::newRow("zero character before a dot")
        << "1.2.3" + zero + ".4" << false << "1.2.3" + zero + ".4" << kBadAddress << false;
    QTest::newRow("address as written") << "192.168.001.010" << false << "192.168.1.10"
                                        << "" << true;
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

    // clang-format off
    QTest::newRow("idle, letter after digit")  << "edtOcioso" << "1"   << -1 << "a"   << false << "1"  << kInvalidCharacter;
    QTest::newRow("signal, blank after digit") << "edtSinal"  << "3"   << -1 << " "   << false << "3"  << kInvalidCharacter;
    // In the port field what is left converts again, which clears the
    // message.
    QTest::newRow("port, letter after digits") << "edtPorta"  << "80"  << -1 << "a"   << false << "80" << "";
    // The repair removes from the end, not the offending character, and
    // the caret goes to the end.
    QTest::newRow("port, letter in the middle") << "edtPorta" << "123" << 1  << "a"   << false << "1"  << "";
    QTest::newRow("idle, two letters pasted")  << "edtOcioso" << ""    << -1 << "ab"  << true  << ""   << kInvalidCharacter;
    QTest::newRow("port, pasted into digits")  << "edtPorta"  << "1"   << -1 << "9x9" << true  << "19" << "";
    // The typing limit cuts the paste first; the check sees what is left.
    QTest::newRow("idle, paste cut to the limit") << "edtOcioso" << "" << -1 << "1a2" << true  << "1"  << kInvalidCharacter;
    // clang-format on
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

    // clang-format off
    QTest::newRow("idle 7")      << "edtOcioso" << "type" << "7"     << "07"    << ""           << true;
    QTest::newRow("idle 4")      << "edtOcioso" << "type" << "4"     << "4"     << kIdleRange   << false;
    QTest::newRow("idle empty")  << "edtOcioso" << "type" << ""      << "05"    << kEarlier     << false;
    QTest::newRow("signal 5")    << "edtSinal"  << "type" << "5"     << "05"    << ""           << true;
    QTest::newRow("signal 36")   << "edtSinal"  << "type" << "36"    << "36"    << kSignalRange << false;
    QTest::newRow("port 80")     << "edtPorta"  << "type" << "80"    << "00080" << ""           << false;
    QTest::newRow("port 70000")  << "edtPorta"  << "type" << "70000" << "65535" << ""           << false;
    // Program writes are not cut to the typing limit.
    QTest::newRow("port six digits written") << "edtPorta" << "program" << "123456" << "65535" << "" << false;
    QTest::newRow("idle 100 written")        << "edtOcioso" << "program" << "100"   << "100" << kIdleRange << false;
    // The exit check repairs the text itself and then runs again on it.
    QTest::newRow("idle letter met at exit") << "edtOcioso" << "silent" << "7x"    << "07"    << ""   << true;
    QTest::newRow("port letter met at exit") << "edtPorta"  << "silent" << "80x"   << "00080" << ""   << false;
    // clang-format on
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
