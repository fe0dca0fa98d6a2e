#pragma once

namespace platform {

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
