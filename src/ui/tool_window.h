#pragma once

#include "ui/flat_button.h"
#include "ui/theme.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QScreen;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Options of the label factory; what is left unset keeps the factory's default.
struct LabelOptions
{
    std::optional<QColor> background; // BG
    std::optional<QColor> color;      // TEXT
    std::optional<QFont> font;        // "Segoe UI" 10
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int wrap_length = 0; // pixels; 0 keeps one line

    // Text in MUTED, the rest as the factory's default: notes, counts and status lines.
    static LabelOptions muted()
    {
        LabelOptions options;
        options.color = theme::MUTED;
        return options;
    }
};

// The frame of every tool window and of the history window: an owned top-level window with a
// padded content area headed by the tool's title, and the factories of its styled widgets.
class ToolWindow : public QWidget
{
    Q_OBJECT

public:
    ToolWindow(QWidget *master, const QString &title,
               const QString &geometry = QStringLiteral("760x560"));

    // "Segoe UI" 10, TEXT on BG unless told otherwise; parent `container` by default.
    QLabel *label(const QString &text, QWidget *parent = nullptr, const LabelOptions &options = {});
    // A flat button in `color` with white text, the same when pressed; hand cursor.
    FlatButton *button(const QString &text, std::function<void()> command,
                       QWidget *parent = nullptr, const QColor &color = theme::ACCENT);

    // A flat entry field in PANEL2 with TEXT, `pad_y` pixels above and below its text; the
    // toolkit's default font unless one is given. Parent `container` by default.
    QLineEdit *entry(const QString &object_name, const QString &accessible_name, int pad_y,
                     QWidget *parent = nullptr, const std::optional<QFont> &font = {});
    // A flat multi-line text area in PANEL2 with TEXT, in `font`.
    QPlainTextEdit *text_area(const QString &object_name, const QString &accessible_name,
                              const QFont &font, QWidget *parent = nullptr);

    // A check button in "Segoe UI" 10, TEXT on BG, its indicator in PANEL2; hand cursor.
    QCheckBox *check_box(const QString &object_name, const QString &text,
                         QWidget *parent = nullptr);
    // A read-only flat list over `model`, one height for every line (the view then never
    // measures thousands of rows one by one), without scrollbars, in PANEL2.
    QListView *list_view(const QString &object_name, const QString &accessible_name,
                         QAbstractItemModel *model, const QFont &font, QWidget *parent = nullptr);

    // The content area: the title header first, then the tool's own widgets, top to bottom.
    QWidget *container = nullptr;
    QVBoxLayout *content = nullptr;

    static constexpr int MIN_WIDTH = 640;
    static constexpr int MIN_HEIGHT = 420;

protected:
    // Escape closes the window; a running work catches it first, to stop.
    void keyPressEvent(QKeyEvent *event) override;
};

class QHBoxLayout;

// What a window manager adds around a window's client area: a title bar and thin borders.
inline constexpr QMargins WINDOW_DECORATION{1, 32, 1, 1};

struct WindowPlacement
{
    QSize size; // the client size
    // Where the frame's top-left corner goes when the window had to shrink; nothing leaves the
    // position to the window manager.
    std::optional<QPoint> frame_position;
};

// A window of client size `size` on a screen whose usable area is `available` (logical
// pixels): that size when it fits with its decoration; else the largest size that fits, never
// under `minimum`, centred (its title bar never above the area).
WindowPlacement fit_window(QSize size, QSize minimum, const QRect &available,
                           const QMargins &decoration = WINDOW_DECORATION);

// Gives `window` the size `size`, fitted to `screen` (none: the size as it is).
void place_window(QWidget *window, QSize size, const QScreen *screen);

// A row layout for `frame`: no margins, the given spacing between its widgets.
QHBoxLayout *bare_row(QWidget *frame, int spacing = 0);

// Runs a button handler; a failure it did not handle ends it quietly.
void run_guarded(const std::function<void()> &handler);

// The factories, for windows that are not tool windows (the launcher).
QLabel *make_label(const QString &text, QWidget *parent, const LabelOptions &options = {});
// A flat entry field in PANEL2 with TEXT, `pad_y` pixels above and below its text.
QLineEdit *make_entry(const QString &object_name, const QString &accessible_name, int pad_y,
                      QWidget *parent, const std::optional<QFont> &font = {});
// The same look given to a label of another kind.
void style_label(QLabel *label, const LabelOptions &options);
FlatButton *make_button(const QString &text, std::function<void()> command, QWidget *parent,
                        const QColor &color = theme::ACCENT);
// Gives a flat button its colours (normal, then pressed or hovered) and inner padding.
void style_flat_button(FlatButton *button, const QColor &background, const QColor &color,
                       const QColor &pressed_background, const QColor &pressed_color, int pad_x,
                       int pad_y);
// A flat button of given colours and padding; the base of both button kinds.
FlatButton *make_flat_button(const QString &text, QWidget *parent, const QColor &background,
                             const QColor &color, const QColor &pressed_background,
                             const QColor &pressed_color, const QFont &font, int pad_x, int pad_y);
