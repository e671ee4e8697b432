#pragma once

// The controls Qt lacks in the form the window needs.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>

class QButtonGroup;
class QComboBox;
class QRadioButton;

// A single-line edit whose length limit binds only what the operator types,
// pastes or drops: a text the program writes with setText() is never cut
// (QLineEdit::setMaxLength would cut it). Writing the text the edit already
// holds emits nothing, as with any QLineEdit.
class FieldEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FieldEdit(QWidget *parent = nullptr);

    // 0 means no limit.
    void setTypingLimit(int limit);
    int typingLimit() const { return m_limit; }

    bool isOperatorInput() const { return m_operatorInput; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int m_limit = 0;
    bool m_operatorInput = false;
    // The text and the length of the selection as the operator's input began.
    QString m_textBeforeInput;
    int m_selectionBeforeInput = 0;
    friend class TypingLimitValidator;
};

// A captionless group of radio items in columns, with one selected index.
// itemIndexChanged is emitted whenever the selection changes, whoever makes
// it; selecting the item already selected emits nothing.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    RadioGroup(const QStringList &items, int columns, QWidget *parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);
    QList<QRadioButton *> items() const;

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_group;
};

// A label that keeps its right edge where it is anchored and grows to the
// left as its text lengthens. It reads left to right whatever it shows, so a
// closing "!" or "." of a message stays at its end, at the right edge. (A
// plain QLabel takes its reading order from the text itself.)
class LogLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LogLabel(QWidget *parent = nullptr);

    // The right edge the label keeps, and its top, in its parent.
    void anchorRightEdge(int right, int top);
    // Shows text, the label sized to it and moved back to its anchor.
    void showText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rightEdge = 0;
    int m_top = 0;
};

// A label that shows its text on one line where that fits inside its parent;
// a longer text goes on two lines instead of being cut at the parent's edge,
// broken at its last blank.
class StatusLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // Shows text, the label sized to it.
    void showText(const QString &text);

private:
    void wrapWithinParent();
};

// Opens a drop-down's list at least as wide as its widest entry, however
// narrow the closed box: a long port name is read whole there.
void FitPopupToEntries(QComboBox *list);

// Sets the colour a label or a button writes its text in.
void SetTextColor(QWidget *widget, const QColor &color);
