#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QAbstractItemView;
class QPlainTextEdit;
class QWidget;

// Keyboard reach and what a screen reader hears: helpers every window shares.
namespace keyboard {

// A text area the user reads but does not type in: Tab and Shift+Tab leave it.
void tab_leaves(QPlainTextEdit *area);

// A text area the user types in: Tab stays a character, Ctrl+Tab and Ctrl+Shift+Tab leave it.
void ctrl_tab_leaves(QPlainTextEdit *area);

// Enter (either key) in any of `fields` presses `button`, the window's main action.
void enter_presses(std::initializer_list<QWidget *> fields, QAbstractButton *button);

// Enter on the focused `button` presses it, as Space does.
void enter_clicks(QAbstractButton *button);

// True while a key press is running a button's action through the helpers above, or while the
// focused button itself is being pressed (the mouse never gives a button the focus).
bool key_started(const QAbstractButton *button);

// Enter, the menu key and Shift+F10 on a row of `view`, and its context menu "Ouvrir
// l’emplacement", run `reveal` for the current row.
void reveal_on_keys(QAbstractItemView *view, std::function<void()> reveal);

// "Ouvrir l’emplacement"
QString reveal_text();

// Tells assistive technologies that `widget` shows a new result: an alert, and for a label the
// change of its name (its text).
void announce(QWidget *widget);

} // namespace keyboard
