#pragma once

#include <filesystem>

namespace platform {

// A path or a program argument in the system's own form: bytes on POSIX systems, UTF-16 on
// Windows.
using NativeString = std::filesystem::path::string_type;

// Every rule that differs by system takes the system as a parameter, so that the Windows
// branch runs in the tests of every machine.
enum class Os { Windows, MacOS, Other };

constexpr Os current_os()
{
#if defined(Q_OS_WIN) || defined(_WIN32)
    return Os::Windows;
#elif defined(__APPLE__)
    return Os::MacOS;
#else
    return Os::Other;
#endif
}

} // namespace platform
