#pragma once

#include <functional>

class QWidget;

// How far a long work is, on the window's taskbar button (Windows shows it in green on the
// button, as a file copy does; other systems show nothing).
namespace taskbar {

enum class State {
    None,   // no progress: idle, or the work was stopped
    Busy,   // working, the total not known yet
    Normal, // working, `permille` of the total done
    Error,  // the work failed: a red bar `permille` long, for a moment
};

inline constexpr int FULL = 1000;

// Shows `state` on the taskbar button of `window`'s top-level window.
void show(QWidget *window, State state, int permille = 0);

// Replaces what show() does, so that tests record the states; an empty function brings back
// the system's.
using Shower = std::function<void(QWidget *window, State state, int permille)>;
void set_shower(Shower shower);

// The system's own: ITaskbarList3 on Windows. False where there is no such interface (other
// systems; a Windows or an emulation without it), and then nothing is shown.
bool show_on_system(QWidget *window, State state, int permille);

} // namespace taskbar
