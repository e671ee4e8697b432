#pragma once

// The window's pixel layout was drawn for one font. Where a machine's font of
// that name draws a caption wider than the room the layout gives it (Wine's
// Tahoma is a few per cent wider than Windows' own), the layout makes that
// room, keeping the font: a column of fields moves right, a button grows.
// Where every caption fits, nothing moves.

#include <QList>
#include <utility>

class QAbstractButton;
class QLabel;
class QWidget;

// Labels that stand left of their fields, and the column those fields are
// part of: when a label would come closer to its field than a few pixels'
// space (or run into it), the whole column moves right by as much as the
// nearest label lacks, so the fields stay aligned.
void MakeRoomBeforeFields(const QList<std::pair<QLabel *, QWidget *>> &captions,
                          const QList<QWidget *> &column);

// A push button or radio button too narrow for its caption grows by what it
// lacks: a push button about its centre, a radio button to the right, where
// it pushes its neighbour along should it now reach it.
void WidenToCaption(QAbstractButton *button, QWidget *rightNeighbour = nullptr);
