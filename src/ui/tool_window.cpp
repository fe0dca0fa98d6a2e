/*
 * Builds the common frame of a tool's window and the styled widgets placed in it. The constructor
 * sizes and places the window, then nests a container in the outer margins and puts the heading
 * first in the `content` layout, below which further widgets are added. The member helpers choose
 * the parent, falling back to the container, and several pass the work to the free make_
 * functions, which also serve widgets outside a ToolWindow. Styling goes through the theme
 * functions, and commands given to make_button() run inside run_guarded().
 */
#include "ui/tool_window.h"

#include "common/app_name.h"
#include "common/failure.h"
#include "ui/keyboard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QSize parse_geometry(const QString &geometry)
{
    // "900x640" gives 900 by 640. A text without exactly one "x" gives the default below, while a
    // part that is no number becomes 0 and is then raised by the window's minimum size.
    const auto parts = geometry.split(u'x');
    if (parts.size() == 2)
        return {parts[0].toInt(), parts[1].toInt()};
    return {760, 560};
}

} // namespace

// `size` is the client area and `decoration` the window frame around it. A size that fits is
// returned unchanged and without a position, which leaves the placing to the window system.
// Example: with 1366x728 available at (0, 0) and margins of 8, 31, 8 and 8, the room is 1350x689;
// a request of 1400x600 becomes 1350x600, its frame 1366x639, and its position (0, 44).
WindowPlacement fit_window(QSize size, QSize minimum, const QRect &available,
                           const QMargins &decoration)
{
    const QSize room = available.size().shrunkBy(decoration);
    if (size.width() <= room.width() && size.height() <= room.height())
        return {size, std::nullopt};
    // The order matters: the minimum is applied last and wins, so on a very small screen the
    // result can be larger than the room.
    const QSize fitted = size.boundedTo(room).expandedTo(minimum);
    const QSize frame = fitted.grownBy(decoration);
    const QPoint centred(available.x() + (available.width() - frame.width()) / 2,
                         available.y() + (available.height() - frame.height()) / 2);
    // A frame larger than the screen would centre at a negative offset; the maximum keeps its top
    // left corner, and so its title bar, within the available area.
    return {fitted,
            QPoint(std::max(centred.x(), available.x()), std::max(centred.y(), available.y()))};
}

void place_window(QWidget *window, QSize size, const QScreen *screen)
{
    if (!screen) {
        window->resize(size);
        return;
    }
    // The minimum is read from the window, so it must be set before this call.
    const WindowPlacement placement =
        fit_window(size, window->minimumSize(), screen->availableGeometry());
    window->resize(placement.size);
    // For a top-level window, move() places the frame's corner, which is what fit_window()
    // computed.
    if (placement.frame_position)
        window->move(*placement.frame_position);
}

QHBoxLayout *bare_row(QWidget *frame, int spacing)
{
    // Given the frame as parent, the layout is installed on it and owned by it; the frame must not
    // have a layout already.
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void run_guarded(const std::function<void()> &handler)
{
    // Exceptions never cross the event loop: a handler that fails ends here, quietly for the
    // user, with a line in the log.
    try {
        handler();
    } catch (...) {
        failure::log("event handler");
    }
}

ToolWindow::ToolWindow(QWidget *master, const QString &title, const QString &geometry)
    : QWidget(master, Qt::Window)
{
    // Closing the window destroys it, so a pointer kept elsewhere has to be a QPointer or be
    // dropped when the window goes. As a child of `master`, it is also destroyed with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("%1 — %2").arg(title, APP_NAME));
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    // The screen of the main window, which this one opens beside.
    place_window(this, parse_geometry(geometry), master ? master->screen() : screen());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::BG);
    setPalette(palette);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 20, 22, 20);
    // The container has to exist before the first call to label(), button() or another helper,
    // which use it as the default parent.
    container = new QWidget(this);
    container->setObjectName(QStringLiteral("container"));
    outer->addWidget(container);
    content = new QVBoxLayout(container);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    LabelOptions header;
    header.font = theme::font(theme::TITLE_FAMILY, 19);
    QLabel *heading = label(title, container, header);
    heading->setObjectName(QStringLiteral("heading"));
    content->addWidget(heading);
    content->addSpacing(16);
}

void ToolWindow::keyPressEvent(QKeyEvent *event)
{
    // A key press reaches the window when the focused child has not consumed it. Escape with a
    // modifier held is handled as an ordinary key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QLabel *ToolWindow::label(const QString &text, QWidget *parent, const LabelOptions &options)
{
    // A null parent means the container here, not a separate top-level window as in Qt's own
    // constructors. The widget still has to be added to a layout by the caller.
    return make_label(text, parent ? parent : container, options);
}

FlatButton *ToolWindow::button(const QString &text, std::function<void()> command, QWidget *parent,
                               const QColor &color)
{
    return make_button(text, std::move(command), parent ? parent : container, color);
}

QLineEdit *ToolWindow::entry(const QString &object_name, const QString &accessible_name, int pad_y,
                             QWidget *parent, const std::optional<QFont> &font)
{
    return make_entry(object_name, accessible_name, pad_y, parent ? parent : container, font);
}

QCheckBox *ToolWindow::check_box(const QString &object_name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent ? parent : container);
    box->setObjectName(object_name);
    box->setFont(theme::font(theme::UI_FAMILY, 10));
    box->setCursor(Qt::PointingHandCursor);
    theme::style_check_box(box);
    return box;
}

QListView *ToolWindow::list_view(const QString &object_name, const QString &accessible_name,
                                 QAbstractItemModel *model, const QFont &font, QWidget *parent)
{
    auto *view = new QListView(parent ? parent : container);
    view->setObjectName(object_name);
    view->setAccessibleName(accessible_name);
    // The view does not take ownership of the model, which must be kept alive by its own parent or
    // by the caller.
    view->setModel(model);
    view->setFont(font);
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view measures one row and applies its size to the others, so the model's rows must all
    // have the same height.
    view->setUniformItemSizes(true);
    // The bars are hidden, yet the list still scrolls with the wheel and the arrow keys.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::style_field(view);
    return view;
}

QPlainTextEdit *ToolWindow::text_area(const QString &object_name, const QString &accessible_name,
                                      const QFont &font, QWidget *parent)
{
    // The area is left editable; a caller that only shows text has to make it read-only.
    auto *area = new QPlainTextEdit(parent ? parent : container);
    area->setObjectName(object_name);
    area->setAccessibleName(accessible_name);
    area->setFont(font);
    area->setFrameShape(QFrame::NoFrame);
    theme::style_field(area);
    return area;
}

// `pad_y` counts from the field's edge to its text, ring included: with 8 and a ring of 2, the
// text margin is 6. It should not be less than RING_WIDTH, or the margin turns negative.
QLineEdit *make_entry(const QString &object_name, const QString &accessible_name, int pad_y,
                      QWidget *parent, const std::optional<QFont> &font)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(object_name);
    field->setAccessibleName(accessible_name);
    if (font)
        field->setFont(*font);
    field->setFrame(false);
    // The focus ring takes two pixels of each margin, so the field keeps its size.
    field->setTextMargins(4 - theme::RING_WIDTH, pad_y - theme::RING_WIDTH, 4 - theme::RING_WIDTH,
                          pad_y - theme::RING_WIDTH);
    theme::style_field(field);
    return field;
}

QLabel *make_label(const QString &text, QWidget *parent, const LabelOptions &options)
{
    auto *label = new QLabel(text, parent);
    style_label(label, options);
    return label;
}

void style_label(QLabel *label, const LabelOptions &options)
{
    // Markup is shown literally: a file name containing "<b>" appears as written instead of
    // turning the text bold.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, options.background.value_or(theme::BG));
    palette.setColor(QPalette::WindowText, options.color.value_or(theme::TEXT));
    label->setPalette(palette);
    // Without this, a label does not paint its Window colour, and `options.background` would have
    // no effect.
    label->setAutoFillBackground(true);
    label->setFont(options.font.value_or(theme::font(theme::UI_FAMILY, 10)));
    label->setAlignment(options.alignment);
    // At 0, word wrap and maximum width are left as they are.
    if (options.wrap_length > 0) {
        label->setWordWrap(true);
        label->setMaximumWidth(options.wrap_length);
    }
}

void style_flat_button(FlatButton *button, const QColor &background, const QColor &color,
                       const QColor &pressed_background, const QColor &pressed_color, int pad_x,
                       int pad_y)
{
    // Starting from the current look keeps the fields that are not parameters here, and a single
    // set_look() applies the changes together.
    FlatLook look = button->look();
    look.background = background;
    look.color = color;
    look.pressed_background = pressed_background;
    look.pressed_color = pressed_color;
    look.pad_x = pad_x;
    look.pad_y = pad_y;
    button->set_look(look);
}

FlatButton *make_flat_button(const QString &text, QWidget *parent, const QColor &background,
                             const QColor &color, const QColor &pressed_background,
                             const QColor &pressed_color, const QFont &font, int pad_x, int pad_y)
{
    auto *button = new FlatButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Reached with the keyboard; a click leaves the focus where the user was typing.
    button->setFocusPolicy(Qt::TabFocus);
    button->setFont(font);
    keyboard::enter_clicks(button);
    style_flat_button(button, background, color, pressed_background, pressed_color, pad_x, pad_y);
    return button;
}

FlatButton *make_button(const QString &text, std::function<void()> command, QWidget *parent,
                        const QColor &color)
{
    // The pressed colours equal the resting ones, so these colours do not change during a press; a
    // caller wanting a difference can use style_flat_button() afterwards.
    FlatButton *button = make_flat_button(text, parent, color, theme::WHITE, color, theme::WHITE,
                                          theme::font(theme::TITLE_FAMILY, 10), 14, 8);
    // An empty command leaves the button unconnected, for the caller to connect; calling an empty
    // std::function would throw at each click. The lambda holds its own copy of the command and
    // lives as long as the button, so whatever the command refers to must last as long.
    if (command)
        QObject::connect(button, &QPushButton::clicked, button,
                         [command] { run_guarded(command); });
    return button;
}
