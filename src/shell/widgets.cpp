#include "shell/widgets.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QTextOption>
#include <QValidator>

#include <algorithm>
#include <memory>

// Cuts what the operator types, pastes or drops so that the text fits the
// edit's limit, the way a Windows edit with a text limit does: the characters
// that do not fit are dropped from the end of what was inserted, that is,
// just before the caret. The program's own writes pass untouched.
class TypingLimitValidator : public QValidator
{
public:
    explicit TypingLimitValidator(FieldEdit *edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString &input, int &pos) const override
    {
        const int limit = m_edit->m_limit;
        if (!m_edit->m_operatorInput || limit <= 0 || input.size() <= limit)
            return Acceptable;

        // What the operator added: the new length less what was kept of the
        // old text (the selection is replaced by the input). A text the
        // program made longer than the limit takes no more characters at all.
        const int kept = m_edit->m_textBeforeInput.size() - m_edit->m_selectionBeforeInput;
        const int inserted = input.size() - kept;
        const int excess = std::min<int>(input.size() - limit, inserted);
        if (excess <= 0)
            return Acceptable; // a deletion inside an over-long text

        const int start = std::max(0, pos - excess);
        input.remove(start, excess);
        pos = start;
        // Nothing of the input fits: refuse it, so that the edit stays as it
        // was and no change is reported.
        if (input == m_edit->m_textBeforeInput)
            return Invalid;
        return Acceptable;
    }

private:
    FieldEdit *m_edit;
};

// Marks the span of one piece of operator input. The mark ends early when
// the edit reports its change, so that whatever the change handlers write
// back into the edit counts as the program's own write.
class OperatorInputScope
{
public:
    explicit OperatorInputScope(FieldEdit *edit, bool &flag, QString &textBefore,
                                int &selectionBefore)
        : m_edit(edit), m_flag(flag)
    {
        textBefore = edit->text();
        selectionBefore = edit->selectedText().size();
        m_flag = true;
    }
    ~OperatorInputScope()
    {
        if (m_edit)
            m_flag = false;
    }
    OperatorInputScope(const OperatorInputScope &) = delete;
    OperatorInputScope &operator=(const OperatorInputScope &) = delete;

private:
    QPointer<FieldEdit> m_edit; // a handler may delete the edit
    bool &m_flag;
};

FieldEdit::FieldEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new TypingLimitValidator(this));
    // Connected before anyone else's handler, so it runs first.
    connect(this, &QLineEdit::textChanged, this, [this] { m_operatorInput = false; });
}

void FieldEdit::setTypingLimit(int limit)
{
    m_limit = std::max(0, limit);
}

void FieldEdit::keyPressEvent(QKeyEvent *event)
{
    OperatorInputScope scope(this, m_operatorInput, m_textBeforeInput, m_selectionBeforeInput);
    QLineEdit::keyPressEvent(event);
}

void FieldEdit::inputMethodEvent(QInputMethodEvent *event)
{
    OperatorInputScope scope(this, m_operatorInput, m_textBeforeInput, m_selectionBeforeInput);
    QLineEdit::inputMethodEvent(event);
}

void FieldEdit::dropEvent(QDropEvent *event)
{
    OperatorInputScope scope(this, m_operatorInput, m_textBeforeInput, m_selectionBeforeInput);
    QLineEdit::dropEvent(event);
}

void FieldEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QPointer<QMenu> menu = createStandardContextMenu();
    if (!menu)
        return;
    // The menu runs its own event loop, in which the program may write this
    // edit (a read sequence under way). The operator's choice is carried out
    // only after the menu has hidden itself, so the mark starts there.
    std::unique_ptr<OperatorInputScope> scope;
    connect(menu, &QMenu::aboutToHide, this, [&] {
        scope = std::make_unique<OperatorInputScope>(this, m_operatorInput, m_textBeforeInput,
                                                     m_selectionBeforeInput);
    });
    menu->exec(event->globalPos());
    if (menu) {
        menu->disconnect(this);
        delete menu;
    }
    scope.reset();
}

RadioGroup::RadioGroup(const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    columns = std::max(1, columns);
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        // Items fill the first column from the top, then the next.
        layout->addWidget(button, i % std::max(1, rows), i / std::max(1, rows));
    }
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);

    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
    // The items are named after the group, whatever name it is given.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        const auto buttons = this->items();
        for (int i = 0; i < buttons.size(); ++i)
            buttons.at(i)->setObjectName(name + QLatin1Char('_') + QString::number(i));
    });
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *button = m_group->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its last button, so lift the
    // exclusivity for the moment. Clearing the selection reports nothing.
    if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

QList<QRadioButton *> RadioGroup::items() const
{
    QList<QRadioButton *> result;
    const auto buttons = m_group->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (auto *radio = qobject_cast<QRadioButton *>(m_group->button(i)))
            result.append(radio);
    return result;
}

LogLabel::LogLabel(QWidget *parent) : QLabel(parent)
{
    // Anchored at the right edge; the absolute alignment keeps the text on
    // the right whatever the reading order around it.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void LogLabel::anchorRightEdge(int right, int top)
{
    m_rightEdge = right;
    m_top = top;
}

void LogLabel::showText(const QString &text)
{
    setText(text);
    adjustSize();
    move(m_rightEdge - width(), m_top);
}

void LogLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QTextOption option(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(QRectF(contentsRect()), text(), option);
}

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent) {}

void StatusLabel::showText(const QString &text)
{
    setWordWrap(false);
    setText(text);
    adjustSize();
    wrapWithinParent();
}

// Port names such as /dev/ttyUSB0 are longer than COM3: a status that would
// run past its panel's edge goes on two lines instead of being cut there,
// broken before the port name rather than at a "/" inside it.
void StatusLabel::wrapWithinParent()
{
    if (!parentWidget())
        return;
    const int room = parentWidget()->contentsRect().right() + 1 - x();
    if (width() <= room)
        return;
    const QFontMetrics metrics(font());
    const QString shown = text();
    const qsizetype lastBlank = shown.lastIndexOf(QLatin1Char(' '));
    int wrapWidth = room;
    if (lastBlank > 0) {
        // Each line measured with the blank between them: a little room for
        // the last letter's overhang, too little for a "/" of the name.
        const int lineWidth = std::max(metrics.horizontalAdvance(shown.left(lastBlank + 1)),
                                       metrics.horizontalAdvance(shown.mid(lastBlank)));
        wrapWidth = std::min(room, lineWidth);
    }
    setWordWrap(true);
    resize(wrapWidth, heightForWidth(wrapWidth));
}

void FitPopupToEntries(QComboBox *list)
{
    QAbstractItemView *view = list->view();
    // The widest entry as the list draws it, its frame, and room for a
    // scroll bar should the entries outnumber the list's rows.
    const int width = view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                      view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setMinimumWidth(std::max(width, list->width()));
}

void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}
