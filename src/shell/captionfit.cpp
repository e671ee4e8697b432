/*
 * Measures captions in each widget's own font, compares them with the geometry already set, and
 * shifts or widens widgets by the pixels lacking. Both entry points therefore need final fonts,
 * texts and positions first. Nothing is laid out again afterwards.
 */
#include "shell/captionfit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace
{

// The least space between a caption and its field: a caption that touches
// its field reads as part of it.
constexpr int kCaptionGap = 4;

int TextWidth(const QWidget *widget, const QString &text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

// The part of the button the style draws its caption in.
int CaptionRoom(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle::SubElement contents = qobject_cast<const QRadioButton *>(button)
                                            ? QStyle::SE_RadioButtonContents
                                            : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(contents, &option, button).width();
}

} // namespace

void MakeRoomBeforeFields(const QList<std::pair<QLabel *, QWidget *>> &captions,
                          const QList<QWidget *> &column)
{
    // Starting at zero keeps spare room from pulling the column left. A label at 12 with 135
    // pixels of text and a field at 145 lacks 12 + 135 + 4 - 145 = 6.
    int lacking = 0;
    for (const auto &[label, field] : captions)
        lacking =
            qMax(lacking, label->x() + TextWidth(label, label->text()) + kCaptionGap - field->x());
    if (lacking == 0)
        return;
    for (QWidget *widget : column)
        widget->move(widget->x() + lacking, widget->y());
}

void WidenToCaption(QAbstractButton *button, QWidget *rightNeighbour)
{
    const int lacking = TextWidth(button, button->text()) - CaptionRoom(button);
    if (lacking <= 0)
        return;
    QRect area = button->geometry();
    if (qobject_cast<QRadioButton *>(button)) {
        area.setWidth(area.width() + lacking);
    } else {
        // setLeft keeps the right edge, so it already widens the button by half. Lacking 7, the
        // left edge moves 3 and the right edge 4.
        area.setLeft(area.left() - lacking / 2);
        area.setWidth(area.width() + lacking - lacking / 2);
    }
    button->setGeometry(area);
    // QRect::right() is the last pixel inside, hence the + 1.
    if (rightNeighbour && rightNeighbour->x() < area.right() + 1)
        rightNeighbour->move(rightNeighbour->x() + lacking, rightNeighbour->y());
}
