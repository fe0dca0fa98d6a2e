/*
 * Measures and paints a push button from a FlatLook, leaving clicks, keys and menus to
 * QPushButton. The same insets serve sizeHint and paintEvent, so the room measured around the text
 * is the room left when painting. The measured size is cached: sizeHint itself notices a new text
 * or menu, while set_look and changeEvent clear the cache for what it does not compare.
 */
#include "ui/flat_button.h"

#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// The padding inside the ring: the ring takes RING_WIDTH of the padding asked for, plus one.
int inner_padding(int pad)
{
    // The ring and this padding together make pad + 1 pixels from edge to text. If the ring were 2
    // wide, a pad of 8 would leave 7 here, and the text would start at 9. A pad smaller than the
    // ring stops at 0, so the text never enters the ring.
    return std::max(0, pad + 1 - theme::RING_WIDTH);
}

const QMargins RING(theme::RING_WIDTH, theme::RING_WIDTH, theme::RING_WIDTH, theme::RING_WIDTH);

} // namespace

FlatButton::FlatButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    // Repainted when the pointer comes and goes.
    setAttribute(Qt::WA_Hover);
}

void FlatButton::set_look(const FlatLook &look)
{
    if (look == look_)
        return;
    const bool resized = look.pad_x != look_.pad_x || look.pad_y != look_.pad_y;
    look_ = look;
    // Only the padding affects the size, so a mere change of colours repaints without making the
    // layout measure again.
    if (resized) {
        hint_ = QSize();
        updateGeometry();
    }
    update();
}

QMargins FlatButton::insets() const
{
    const int x = theme::RING_WIDTH + inner_padding(look_.pad_x);
    const int y = theme::RING_WIDTH + inner_padding(look_.pad_y);
    return {x, y, x, y};
}

QSize FlatButton::sizeHint() const
{
    // The style may set the font while polishing, so this comes before the font is measured.
    ensurePolished();
    const bool has_menu = menu() != nullptr;
    if (hint_.isValid() && hint_text_ == text() && hint_menu_ == has_menu)
        return hint_;
    const QString shown = text().isEmpty() ? QStringLiteral("XXXX") : text();
    QSize size = fontMetrics().size(Qt::TextShowMnemonic, shown);
    if (has_menu) {
        QStyleOptionButton option;
        initStyleOption(&option);
        size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    }
    const QMargins around = insets();
    hint_ = size.grownBy(around);
    hint_text_ = text();
    hint_menu_ = has_menu;
    return hint_;
}

void FlatButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        hint_ = QSize();
    QPushButton::changeEvent(event);
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool lit = option.state & (QStyle::State_Sunken | QStyle::State_MouseOver);
    const bool checked = option.state & QStyle::State_On;

    QColor fill = lit ? look_.pressed_background : look_.background;
    // The checked colour wins over the lit one, but for the fill only: the ring keeps the resting
    // or lit colour.
    if (checked && look_.checked_background)
        fill = *look_.checked_background;
    QColor ring = lit ? look_.pressed_background : look_.background;
    if (option.state & QStyle::State_HasFocus)
        ring = theme::TEXT;
    QColor color = lit ? look_.pressed_color : look_.color;
    if (!isEnabled())
        color = theme::MUTED;

    // The ring, then the fill inside it.
    QPainter painter(this);
    const QRect inside = rect().marginsRemoved(RING);
    painter.fillRect(rect(), ring);
    painter.fillRect(inside, fill);

    const QRect text_rect = rect().marginsRemoved(insets());
    QRect room = text_rect;
    if (menu()) {
        // The arrow in the bottom right corner inside the ring; the text centres on what is left.
        const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
        QStyleOptionButton arrow = option;
        // QRect::right() is the last pixel inside, hence the + 1: with right at 99 and an
        // indicator of 12, the arrow starts at 88 and covers 88 to 99.
        arrow.rect = QRect(inside.right() - indicator + 1, inside.bottom() - indicator + 1,
                           indicator, indicator);
        // The arrow keeps the colour of the window's text; disabled, it dims with the text.
        if (!isEnabled())
            arrow.palette.setColor(QPalette::WindowText, color);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
        room.setRight(room.right() - indicator);
    }
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    QPalette palette = option.palette;
    palette.setColor(QPalette::ButtonText, color);
    style()->drawItemText(&painter, room, flags, palette, isEnabled(), text(),
                          QPalette::ButtonText);
    // With the keyboard, the style also frames the text.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect frame;
        // Copies the common part of the button's option, such as state and palette; the rectangle
        // is then narrowed to the text.
        frame.QStyleOption::operator=(option);
        frame.rect = text_rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}
