/*
 * Draws a flat line edit with a ring painted over its edges, and takes the style's own frame out
 * of the size hints so that the text margins alone decide the room around the text. The ring takes
 * no layout space, so set_padding() must leave at least RING_WIDTH for it.
 */
#include "ui/ring_line_edit.h"

#include "ui/theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

RingLineEdit::RingLineEdit(QWidget *parent) : QLineEdit(parent)
{
    theme::field_colours(this);
    setFrame(false);
}

void RingLineEdit::set_padding(int x, int y)
{
    setTextMargins(x, y, x, y);
}

QSize RingLineEdit::style_frame() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    // With empty contents, the size returned is purely what the style adds.
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(0, 0), this);
}

QSize RingLineEdit::sizeHint() const
{
    return QLineEdit::sizeHint() - style_frame();
}

QSize RingLineEdit::minimumSizeHint() const
{
    return QLineEdit::minimumSizeHint() - style_frame();
}

void RingLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QColor ring = hasFocus() ? theme::ACCENT : theme::PANEL2;
    const int w = theme::RING_WIDTH;
    const QRect all = rect();
    // QRect::bottom() is top + height - 1, hence the + 1: at height 30 and width 2, the lower
    // strip covers rows 28 and 29, and the side strips the 26 rows between.
    painter.fillRect(QRect(all.left(), all.top(), all.width(), w), ring);
    painter.fillRect(QRect(all.left(), all.bottom() - w + 1, all.width(), w), ring);
    painter.fillRect(QRect(all.left(), all.top() + w, w, all.height() - 2 * w), ring);
    painter.fillRect(QRect(all.right() - w + 1, all.top() + w, w, all.height() - 2 * w), ring);
}
