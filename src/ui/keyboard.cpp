/*
 * Adds keyboard behaviour to existing widgets through event filters, without subclassing them.
 * Each helper installs a KeyFilter whose function either uses a key press or lets it through to
 * the widget. Enter presses go through press, which notes the button for the length of its click
 * so that key_started can tell a keyboard start from a mouse click. The view helpers first make
 * the current row the selected one, then run the caller's action.
 */
#include "ui/keyboard.h"

#include "ui/tool_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace keyboard {

namespace {

// Sees the key presses of one widget first; `on_key` returns true for the keys it used.
class KeyFilter final : public QObject
{
public:
    // The filter is a child of the widget it watches, so it lives exactly as long as needed and
    // callers keep no pointer to it.
    KeyFilter(QWidget *widget, std::function<bool(QKeyEvent *)> on_key)
        : QObject(widget), on_key_(std::move(on_key))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        return on_key_(static_cast<QKeyEvent *>(event));
    }

private:
    std::function<bool(QKeyEvent *)> on_key_;
};

bool is_enter(const QKeyEvent *event)
{
    // Enter on the numeric keypad carries KeypadModifier, which must not count as a modifier;
    // Ctrl+Enter and Shift+Enter are still refused.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           modifiers == Qt::NoModifier;
}

// The button whose click is running through press, else null. The pointer is only compared, never
// followed, so it does no harm if the click destroys the button.
const QAbstractButton *&pressing()
{
    static const QAbstractButton *button = nullptr;
    return button;
}

void press(QAbstractButton *button)
{
    if (!button->isEnabled())
        return;
    pressing() = button;
    button->click();
    pressing() = nullptr;
}

// The row the keyboard is on is the one acted on: a view that just took the focus has a
// current row that is not selected yet.
bool select_current(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return false;
    // With row 1 selected and row 3 current, only row 3 is selected afterwards. A current row that
    // is already selected leaves a multiple selection as it is.
    if (!view->selectionModel()->isSelected(current))
        view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    return true;
}

void show_reveal_menu(QAbstractItemView *view, const QPoint &at,
                      const std::function<void()> &reveal)
{
    if (!select_current(view))
        return;
    auto *menu = new QMenu(view);
    menu->setObjectName(QStringLiteral("reveal_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once, so the action keeps its own copy of `reveal`, which must outlive this
    // call.
    menu->addAction(reveal_text(), view, [reveal] { run_guarded(reveal); });
    menu->popup(view->viewport()->mapToGlobal(at));
}

} // namespace

void tab_leaves(QPlainTextEdit *area)
{
    area->setTabChangesFocus(true);
}

void ctrl_tab_leaves(QPlainTextEdit *area)
{
    new KeyFilter(area, [area](QKeyEvent *event) {
        if (!(event->modifiers() & Qt::ControlModifier))
            return false;
        // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held; both mean backwards.
        const bool back = event->key() == Qt::Key_Backtab ||
                          (event->key() == Qt::Key_Tab && event->modifiers() & Qt::ShiftModifier);
        if (event->key() != Qt::Key_Tab && !back)
            return false;
        // The area's own Tab handling moves the focus along the window's chain while it lets Tab
        // go; a plain Tab then types a character again.
        area->setTabChangesFocus(true);
        QKeyEvent move(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                       back ? Qt::ShiftModifier : Qt::NoModifier);
        // The sent event passes through this same filter, but without Ctrl it is let through at
        // the first test and reaches the area. sendEvent returns once it is handled, so the flag
        // can be reset right after.
        QCoreApplication::sendEvent(area, &move);
        area->setTabChangesFocus(false);
        return true;
    });
}

void enter_presses(std::initializer_list<QWidget *> fields, QAbstractButton *button)
{
    // The button may be destroyed before the fields; Enter then goes back to the field's own
    // handling.
    QPointer<QAbstractButton> target(button);
    for (QWidget *field : fields)
        new KeyFilter(field, [target](QKeyEvent *event) {
            if (!is_enter(event) || !target)
                return false;
            press(target);
            return true;
        });
}

void enter_clicks(QAbstractButton *button)
{
    new KeyFilter(button, [button](QKeyEvent *event) {
        // Repeats from a held key are not turned into further clicks here.
        if (!is_enter(event) || event->isAutoRepeat())
            return false;
        press(button);
        return true;
    });
}

bool key_started(const QAbstractButton *button)
{
    return button && (pressing() == button || button->hasFocus());
}

void reveal_on_keys(QAbstractItemView *view, std::function<void()> reveal)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // `at` only places the menu; the action concerns the current row. Both callers give it in
    // viewport coordinates, as show_reveal_menu expects.
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [view, reveal](const QPoint &at) { show_reveal_menu(view, at, reveal); });
    new KeyFilter(view, [view, reveal](QKeyEvent *event) {
        const bool menu = event->key() == Qt::Key_Menu ||
                          (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
        if (menu) {
            show_reveal_menu(view, view->visualRect(view->currentIndex()).center(), reveal);
            return true;
        }
        // Without a current row, Enter is left to the view, whereas the menu keys above are used
        // up even when no menu opens.
        if (!is_enter(event) || !select_current(view))
            return false;
        run_guarded(reveal);
        return true;
    });
}

QString reveal_text()
{
    return QStringLiteral("Ouvrir l’emplacement");
}

void announce(QWidget *widget)
{
    if (!widget)
        return;
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // A label's text is its name; a text area tells its own text changes.
    if (qobject_cast<QLabel *>(widget)) {
        QAccessibleEvent changed(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

} // namespace keyboard
