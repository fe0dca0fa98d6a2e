// The reference for the start: a Qt Widgets window of the launcher's size, on the same dark
// background, reporting its first paint the way the program does (TAVRENDO_START_TRACE).
#include "app/start_trace.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char *argv[])
{
    start_trace::mark("main");
    QApplication application(argc, argv);
    start_trace::mark("QApplication");
    QWidget window;
    window.resize(1120, 760);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x10, 0x11, 0x14));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    start_trace::watch_first_paint(&window);
    window.show();
    return application.exec();
}
