/*
 * Sends a window's progress state either to an installed function or, when none is set, to the
 * system's taskbar. The installed function and the COM interface are each a function-local static,
 * created at first use and shared by all windows. Nothing here remembers the last state shown, so
 * each call to show() is passed on.
 */
#include "ui/taskbar.h"

#include <QWidget>

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <shobjidl.h>
#include <windows.h>
#endif

namespace taskbar {

namespace {

Shower &shower()
{
    static Shower installed;
    return installed;
}

#ifdef _WIN32
// Created once, on the UI thread (Qt has set up COM there); null where the system lacks it.
ITaskbarList3 *taskbar_list()
{
    // The result is kept even when it is null: after one failed creation, later calls return null
    // without trying again.
    static ITaskbarList3 *const list = [] {
        ITaskbarList3 *created = nullptr;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ITaskbarList3, reinterpret_cast<void **>(&created))) ||
            !created)
            return static_cast<ITaskbarList3 *>(nullptr);
        // HrInit() has to succeed before the interface's other methods are used; on failure the
        // reference just obtained is given back.
        if (FAILED(created->HrInit())) {
            created->Release();
            return static_cast<ITaskbarList3 *>(nullptr);
        }
        return created;
    }();
    return list;
}

TBPFLAG flag(State state)
{
    switch (state) {
    case State::Busy:
        return TBPF_INDETERMINATE;
    case State::Normal:
        return TBPF_NORMAL;
    case State::Error:
        return TBPF_ERROR;
    case State::None:
        break;
    }
    return TBPF_NOPROGRESS;
}
#endif

} // namespace

void set_shower(Shower installed)
{
    shower() = std::move(installed);
}

void show(QWidget *window, State state, int permille)
{
    if (!window)
        return;
    if (shower())
        shower()(window, state, permille);
    else
        show_on_system(window, state, permille);
}

bool show_on_system(QWidget *window, State state, int permille)
{
#ifdef _WIN32
    ITaskbarList3 *list = taskbar_list();
    if (!list || !window)
        return false;
    // The taskbar button belongs to the top-level window, so a child widget is accepted as well;
    // winId() creates the native handle if there is none yet.
    const auto handle = reinterpret_cast<HWND>(window->window()->winId());
    if (FAILED(list->SetProgressState(handle, flag(state))))
        return false;
    // Busy gets no value, since setting one would end the indeterminate animation. The value is
    // clamped, so 1250 is sent as 1000 of 1000.
    if (state == State::Normal || state == State::Error)
        list->SetProgressValue(handle, ULONGLONG(std::clamp(permille, 0, FULL)), ULONGLONG(FULL));
    return true;
#else
    (void)window;
    (void)state;
    (void)permille;
    return false;
#endif
}

} // namespace taskbar
