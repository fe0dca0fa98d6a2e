/*
 * Turns a Windows error code into the system's wording, without the line break that ends it.
 */
#include "platform/system_message.h"

#include <QtGlobal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

QString windows_message(int code)
{
#ifdef _WIN32
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message =
        length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    // FormatMessageW allocated this buffer, and the QString already holds its own copy; after a
    // failure the pointer is still null, which LocalFree accepts.
    LocalFree(text);
    return message;
#else
    Q_UNUSED(code);
    return QString();
#endif
}

} // namespace platform
