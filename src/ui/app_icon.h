#pragma once

class QApplication;
class QIcon;

// The program's icon, drawn in src/ui/icons/tavrendo.svg and rendered at every size a window,
// a taskbar or a file manager asks for (scripts/make-icons).
namespace app_icon {

// Every size of the icon, from the resources compiled into the program.
QIcon icon();

// Gives the icon to every window of the application: the launcher, the tool windows, the
// history, the message boxes and Qt's own dialogs.
void apply(QApplication &app);

} // namespace app_icon
