// The home-made controls: the edit whose length limit binds only the
// operator, the radio group that reports every change of its selection, the
// log label anchored at its right edge and the status label that wraps
// inside its parent.

#include "shell/captionfit.h"
#include "shell/widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

namespace
{

// Drives the window's home-made controls and its caption-fitting functions with synthetic events,
// then reads back text, signals and geometry. A slot ending in _data fills the table for the test
// named without that suffix, and in typingLimit() an Input value picks the branch that delivers
// the row's text as keystrokes, a paste, a drop or a menu choice. Each test builds its own
// widgets, so only the clipboard carries over between rows, and the paste rows set it before using
// it. Where a handler must run while a context menu is open, the timer is started before the menu
// event is sent, because sending that event returns only once the menu has closed.
enum class Input { Type, Paste, Drop, MenuPaste };

// Picks the menu's Paste entry with the mouse once the menu is up.
void ClickPasteInNextMenu()
{
    // The zero timer is started now but fires only when an event loop runs next, which is the loop
    // of the menu the caller is about to open. Called after the menu event, it would come too
    // late.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The entry is found by its shortcut and not by its word, so the search does not depend on
        // the language the menu is shown in.
        for (QAction *action : menu->actions()) {
            // The entry carries its shortcut after a tab.
            if (action->text().endsWith(
                    QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText))) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        // No entry matched: the menu is closed all the same, since its event loop would otherwise
        // keep the caller waiting. The row then fails on the text comparison.
        menu->close();
    });
}

} // namespace

// The data table stores its cells by meta type, so Input must be declared as one before addColumn
// and QFETCH use it. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Input)

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    void typingLimit_data();
    void typingLimit();
    void programWritesAreNeverCut();
    void writesFromChangeHandlerDuringTypingAreNotCut();
    void sameTextWriteEmitsNothing();
    void programWriteWhileMenuIsOpenIsNotCut();

    void radioGroupReportsEveryChangeOnce();
    void radioGroupOperatorClick();
    void radioGroupNamesItsItems();
    void radioGroupClearsSelection();

    void logLabelKeepsItsRightEdge_data();
    void logLabelKeepsItsRightEdge();
    void statusLabelWrapsInsideItsParent_data();
    void statusLabelWrapsInsideItsParent();

    void captionsGetTheirRoom_data();
    void captionsGetTheirRoom();
};

// A limit of 0 means none. "changes" counts textChanged signals: one for each keystroke that is
// taken, one for a whole paste or drop, and none for refused input.
void TestWidgets::typingLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("selStart"); // caret when selLength is 0
    QTest::addColumn<int>("selLength");
    QTest::addColumn<Input>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("changes");

    // Five of the six keystrokes fit and the sixth is refused, hence five changes.
    QTest::newRow("typing stops at the limit") << 5 << "" << 0 << 0 << Input::Type << "123456"
                                               << "12345" << 5;
    QTest::newRow("keystroke at the limit refused") << 2 << "12" << 2 << 0 << Input::Type << "3"
                                                    << "12" << 0;
    // The "2" is selected. The 3 replaces it and gives "13", and the 4 then finds the text full,
    // so only one change is reported.
    QTest::newRow("typing over a selection") << 2 << "12" << 1 << 1 << Input::Type << "34"
                                             << "13" << 1;
    QTest::newRow("no limit") << 0 << "" << 0 << 0 << Input::Type << "1234567890"
                              << "1234567890" << 10;
    // The program's text has six characters against a limit of five. It stays as written, but
    // leaves no room for a keystroke.
    QTest::newRow("program-written overlong text takes no keystroke")
        << 5 << "-00005" << 6 << 0 << Input::Type << "1"
        << "-00005" << 0;
    QTest::newRow("overlong text replaced by typing")
        << 5 << "-00005" << 0 << 6 << Input::Type << "7"
        << "7" << 1;
    // The limit must not block deletion: the text goes from six characters to five although it
    // began above the limit.
    QTest::newRow("backspace in an overlong text") << 5 << "-00005" << 6 << 0 << Input::Type << "\b"
                                                   << "-0000" << 1;

    QTest::newRow("paste cut to the limit") << 2 << "" << 0 << 0 << Input::Paste << "abc"
                                            << "ab" << 1;
    // Four of five characters are taken, so one character of the paste fits. It goes in at the
    // caret, and the "34" behind it is not pushed out.
    QTest::newRow("paste into the middle keeps the tail")
        << 5 << "1234" << 2 << 0 << Input::Paste << "abc"
        << "12a34" << 1;
    QTest::newRow("paste at the limit refused") << 5 << "12345" << 5 << 0 << Input::Paste << "6"
                                                << "12345" << 0;
    // The three selected characters "234" count as free room, so three characters of the paste fit
    // between the 1 and the 5.
    QTest::newRow("paste over a selection") << 5 << "12345" << 1 << 3 << Input::Paste << "abcdef"
                                            << "1abc5" << 1;

    QTest::newRow("drop cut to the limit") << 2 << "" << 0 << 0 << Input::Drop << "xyz"
                                           << "xy" << 1;
    QTest::newRow("context menu paste cut to the limit")
        << 2 << "" << 0 << 0 << Input::MenuPaste << "abc"
        << "ab" << 1;
}

// Sets the field up as the program would, applies the row's input as the operator would, then
// compares the text and the number of changes.
void TestWidgets::typingLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, initial);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(Input, how);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, changes);

    QWidget window;
    auto *edit = new FieldEdit(&window);
    edit->setTypingLimit(limit);
    edit->setText(initial);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    if (selLength > 0)
        edit->setSelection(selStart, selLength);
    else
        edit->setCursorPosition(selStart);

    // The spy starts after the initial text is written, so it counts only what the operator's
    // input causes.
    QSignalSpy changed(edit, &QLineEdit::textChanged);
    switch (how) {
    case Input::Type:
        // Characters are sent one at a time because '\b' in a row stands for the Backspace key and
        // needs a key click of its own.
        for (QChar c : input) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, QString(c));
        }
        break;
    case Input::Paste:
        QGuiApplication::clipboard()->setText(input);
        QTest::keySequence(edit, QKeySequence::Paste);
        break;
    case Input::Drop: {
        QMimeData data;
        data.setText(input);
        const QPoint at = edit->rect().center();
        // A drop is played as enter, move and drop sent straight to the field, without the
        // platform's drag loop. The events hold only a pointer to the mime data, which therefore
        // has to outlive all three.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
        break;
    }
    case Input::MenuPaste: {
        QGuiApplication::clipboard()->setText(input);
        // This has to come before the menu event below, which does not return until the menu is
        // closed.
        ClickPasteInNextMenu();
        const QPoint at = edit->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &menuEvent);
        break;
    }
    }

    QCOMPARE(edit->text(), expected);
    QCOMPARE(changed.count(), changes);
    // The mark for operator input must be gone once the event is handled, whichever way the text
    // came in; a later write by the program would otherwise count as typing.
    QVERIFY(!edit->isOperatorInput());
}

void TestWidgets::programWritesAreNeverCut()
{
    FieldEdit edit;
    edit.setTypingLimit(5);
    edit.setText(QStringLiteral("-00005"));
    QCOMPARE(edit.text(), QStringLiteral("-00005"));
    edit.setText(QStringLiteral("123456789"));
    QCOMPARE(edit.text(), QStringLiteral("123456789"));
}

// A change handler that writes the field again, as the field checks do, is
// the program writing: its text stands even when longer than the limit, and
// its own change is reported nested inside the write.
void TestWidgets::writesFromChangeHandlerDuringTypingAreNotCut()
{
    QWidget window;
    auto *edit = new FieldEdit(&window);
    edit->setTypingLimit(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    QStringList seen;
    // The text is noted before the handler writes again, so the list shows the outer change ahead
    // of the nested one. The nested texts "1" and "overlong" match neither branch, which ends the
    // recursion.
    connect(edit, &QLineEdit::textChanged, edit, [&](const QString &text) {
        seen.append(text);
        if (text == QLatin1String("1x"))
            edit->setText(QStringLiteral("1"));
        else if (text == QLatin1String("1y"))
            edit->setText(QStringLiteral("overlong"));
    });

    // The 1 is reported, then "1x", and inside that report the handler's write back to "1", which
    // gives the three entries compared below.
    QTest::keyClicks(edit, QStringLiteral("1x"));
    QCOMPARE(edit->text(), QStringLiteral("1"));
    QCOMPARE(seen, (QStringList{"1", "1x", "1"}));

    // The field holds "1", so the keystroke makes "1y" and the handler answers with eight
    // characters, against a limit of two, while the keystroke is still being handled.
    QTest::keyClicks(edit, QStringLiteral("y"));
    QCOMPARE(edit->text(), QStringLiteral("overlong"));
    QCOMPARE(seen.last(), QStringLiteral("overlong"));

    // Still cut for the operator afterwards.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("789"));
    QCOMPARE(edit->text(), QStringLiteral("78"));
}

void TestWidgets::sameTextWriteEmitsNothing()
{
    FieldEdit edit;
    edit.setText(QStringLiteral("15"));
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    edit.setText(QStringLiteral("15"));
    QCOMPARE(changed.count(), 0);
    edit.setText(QStringLiteral("16"));
    QCOMPARE(changed.count(), 1);
}

// The menu runs its own event loop, in which a running sequence may fill the
// field; only the entry the operator picks is the operator's input.
void TestWidgets::programWriteWhileMenuIsOpenIsNotCut()
{
    QWidget window;
    auto *edit = new FieldEdit(&window);
    edit->setTypingLimit(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Fires inside the menu's event loop and plays the running sequence: it writes six characters
    // against a limit of five, then closes the menu so that sendEvent() below can return.
    QTimer::singleShot(0, edit, [edit] {
        edit->setText(QStringLiteral("-00005"));
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    const QPoint at = edit->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &menuEvent);

    QCOMPARE(edit->text(), QStringLiteral("-00005"));
    QVERIFY(!edit->isOperatorInput());
}

// A new group has no selection, index -1. Selecting an item emits its index once, selecting the
// same item again emits nothing, and moving from item 0 to 1 gives one signal and not a second one
// for the item switched off.
void TestWidgets::radioGroupReportsEveryChangeOnce()
{
    RadioGroup group({QStringLiteral("Desativado"), QStringLiteral("Ativado")}, 2);
    QCOMPARE(group.itemIndex(), -1);
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);

    group.setItemIndex(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);
    group.setItemIndex(0);
    QCOMPARE(changed.count(), 1);

    group.setItemIndex(1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), 1);
    QCOMPARE(group.itemIndex(), 1);
    QVERIFY(!group.items().at(0)->isChecked());
}

void TestWidgets::radioGroupOperatorClick()
{
    RadioGroup group({QStringLiteral("Desativado"), QStringLiteral("Ativado")}, 2);
    group.resize(185, 35);
    group.setItemIndex(0);
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);

    QRadioButton *ativado = group.items().at(1);
    // Five pixels from the left, at half height, the click lands on the round indicator, which is
    // there whatever the caption's width.
    QTest::mouseClick(ativado, Qt::LeftButton, {}, QPoint(5, ativado->height() / 2));
    QCOMPARE(group.itemIndex(), 1);
    QCOMPARE(changed.count(), 1);
    // Clicking the selected item again changes nothing.
    QTest::mouseClick(ativado, Qt::LeftButton, {}, QPoint(5, ativado->height() / 2));
    QCOMPARE(changed.count(), 1);

    // The items stand side by side, one per column.
    QVERIFY(group.items().at(0)->geometry().right() < ativado->geometry().left());
    QVERIFY(group.title().isEmpty());
}

// The group gets its object name after it was constructed, and the items must still carry names
// made of that name, an underscore and their index.
void TestWidgets::radioGroupNamesItsItems()
{
    RadioGroup group({QStringLiteral("Desativado"), QStringLiteral("Ativado")}, 2);
    group.setObjectName(QStringLiteral("rgDNS"));
    QCOMPARE(group.items().size(), 2);
    QCOMPARE(group.items().at(0)->objectName(), QStringLiteral("rgDNS_0"));
    QCOMPARE(group.items().at(1)->objectName(), QStringLiteral("rgDNS_1"));
    QCOMPARE(group.items().at(1)->text(), QStringLiteral("Ativado"));
}

void TestWidgets::radioGroupClearsSelection()
{
    RadioGroup group({QStringLiteral("a"), QStringLiteral("b")}, 2);
    group.setItemIndex(1);
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);
    // Qt does not let the checked button of an exclusive set be unchecked, so clearing is a case
    // apart: the index becomes -1 and no signal is sent.
    group.setItemIndex(-1);
    QCOMPARE(group.itemIndex(), -1);
    QCOMPARE(changed.count(), 0);
    // Exclusive again afterwards.
    group.setItemIndex(0);
    group.setItemIndex(1);
    QVERIFY(!group.items().at(0)->isChecked());
}

void TestWidgets::logLabelKeepsItsRightEdge_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("short") << "Erro 2";
    QTest::newRow("long") << "Erro 2: No such file or directory";
}

void TestWidgets::logLabelKeepsItsRightEdge()
{
    QFETCH(QString, text);
    QWidget strip;
    strip.resize(400, 26);
    auto *label = new LogLabel(&strip);
    label->anchorRightEdge(380, 5);
    // A longer text comes first, so that the row's text makes the label shrink. Its left side must
    // then move while the right edge stays.
    label->showText(QStringLiteral("a much longer text than any of the rows"));
    label->showText(text);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->size(), label->sizeHint());
    // QRect::right() is the last pixel inside, x + width - 1. A label 50 px wide at x 330 gives
    // 379, and adding 1 gives the anchor, 380.
    QCOMPARE(label->geometry().right() + 1, 380);
    QCOMPARE(label->y(), 5);
    QCOMPARE(label->layoutDirection(), Qt::LeftToRight);
}

void TestWidgets::statusLabelWrapsInsideItsParent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    QTest::newRow("fits") << "Porta COM1" << false;
    QTest::newRow("too long") << "Conectando a Porta /dev/serial/by-id/usb-FTDI_FT232R" << true;
}

void TestWidgets::statusLabelWrapsInsideItsParent()
{
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    QWidget panel;
    panel.resize(200, 100);
    auto *label = new StatusLabel(&panel);
    // From x 20 in a panel 200 px wide the label may be at most 180 px wide before it has to wrap.
    label->move(20, 10);
    label->showText(text);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->wordWrap(), wraps);
    QVERIFY(label->geometry().right() < panel.width());
    const int oneLine = QFontMetrics(label->font()).height();
    // One and a half lines separates one line from two: with a line height of 16 the bound is 24,
    // which one line stays under and two lines pass.
    QCOMPARE(label->height() > oneLine * 3 / 2, wraps);

    // A shorter text afterwards goes back on one line.
    label->showText(QStringLiteral("COM1"));
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->size(), label->sizeHint());
}

namespace
{

// The room a button's caption has, measured as the style draws it.
int CaptionRoom(const QAbstractButton *button)
{
    QStyleOptionButton option;
    // Takes the button's present size and state into the option, so the result follows each resize
    // and must be asked for anew afterwards.
    option.initFrom(button);
    option.text = button->text();
    const auto contents = qobject_cast<const QRadioButton *>(button)
                              ? QStyle::SE_RadioButtonContents
                              : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(contents, &option, button).width();
}

} // namespace

void TestWidgets::captionsGetTheirRoom_data()
{
    // The space between the widest caption and its field, as laid out;
    // below zero, the caption runs into the field.
    QTest::addColumn<int>("gap");
    // From 4 px up the fields stay put. Below that they move by 4 - gap: 2 px for a gap of 2, 4
    // for 0, 5 for -1 and 15 for -11.
    QTest::newRow("every caption fits, 6 px apart") << 6;
    QTest::newRow("every caption fits, 4 px apart") << 4;
    QTest::newRow("2 px apart") << 2;
    QTest::newRow("touching") << 0;
    QTest::newRow("one pixel short") << -1;
    QTest::newRow("eleven pixels short") << -11;
}

void TestWidgets::captionsGetTheirRoom()
{
    QFETCH(int, gap);
    // What the buttons' captions lack, alike.
    const int lacking = std::max(0, -gap);
    const QString longCaption = QStringLiteral("Qualidade mínima do sinal:");
    QWidget panel;
    panel.resize(420, 240);
    const int width = QFontMetrics(panel.font()).horizontalAdvance(longCaption);

    // A column of two captioned fields and a field's message; the long
    // caption sits in the second row.
    auto *shortLabel = new QLabel(QStringLiteral("Porta:"), &panel);
    shortLabel->move(12, 10);
    auto *longLabel = new QLabel(longCaption, &panel);
    longLabel->move(12, 40);
    // The fields start where the long caption ends plus the gap, so the gap comes out as the row
    // says whatever the font's widths are.
    const int column = 12 + width + gap;
    auto *first = new QWidget(&panel);
    first->setGeometry(column, 8, 65, 21);
    auto *second = new QWidget(&panel);
    second->setGeometry(column, 38, 65, 21);
    auto *message = new QLabel(QStringLiteral("Valor inválido"), &panel);
    message->move(column + 71, 42);
    // Buttons, each lacking the same room for its caption.
    auto *push = new QPushButton(longCaption, &panel);
    push->setGeometry(40, 100, 300, 25);
    // The bracket is the room beyond the caption's width. With a caption of 140 px and a room of
    // 280 at width 300, a lack of 11 gives 300 - 140 - 11 = 149, which leaves the caption 129 px,
    // 11 too few.
    push->resize(300 - (CaptionRoom(push) - width) - lacking, 25);
    auto *radio = new QRadioButton(longCaption, &panel);
    radio->setGeometry(12, 150, 300, 17);
    radio->resize(300 - (CaptionRoom(radio) - width) - lacking, 17);
    auto *neighbour = new QRadioButton(QStringLiteral("Habilitado"), &panel);
    neighbour->setGeometry(radio->geometry().right() + 1, 150, 81, 17);
    const QRect pushBefore = push->geometry();
    const QRect radioBefore = radio->geometry();
    const QFont font = panel.font();

    // The pairs tell how much room is lacking, and the second list names what moves. The message
    // has no caption but is in that list, so it keeps its distance from the field.
    MakeRoomBeforeFields({{shortLabel, first}, {longLabel, second}}, {first, second, message});
    WidenToCaption(push);
    WidenToCaption(radio, neighbour);

    // The fields move together, by what the nearest caption lacked of 4 px
    // space; the captions stay where they were.
    const int moved = std::max(0, 4 - gap);
    QCOMPARE(first->pos(), QPoint(column + moved, 8));
    QCOMPARE(second->pos(), QPoint(column + moved, 38));
    QCOMPARE(message->pos(), QPoint(column + 71 + moved, 42));
    QCOMPARE(longLabel->pos(), QPoint(12, 40));
    QVERIFY(longLabel->x() + width + 4 <= second->x());
    // A push button grows about its centre, a radio button to the right,
    // taking its neighbour along; every caption keeps its font and fits.
    QCOMPARE(push->width(), pushBefore.width() + lacking);
    // An odd growth such as 11 px cannot be split evenly between the two sides, so the centre may
    // shift by one pixel.
    QVERIFY(qAbs(push->geometry().center().x() - pushBefore.center().x()) <= 1);
    QCOMPARE(radio->geometry(), radioBefore.adjusted(0, 0, lacking, 0));
    QCOMPARE(neighbour->x(), radioBefore.right() + 1 + lacking);
    for (const QAbstractButton *button : QList<QAbstractButton *>{push, radio}) {
        QCOMPARE(button->font(), font);
        QVERIFY2(width <= CaptionRoom(button),
                 qPrintable(QStringLiteral("%1 > %2").arg(width).arg(CaptionRoom(button))));
    }
}

// Makes the application object and runs the slots. The include after it brings in moc's output,
// needed here because a Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
