#include "platform/exit.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

void end_process(int code)
{
#ifdef _WIN32
    // Not every Windows C runtime has quick_exit, and ExitProcess would still run the static
    // destructors of every loaded library. TerminateProcess on ourselves runs none: the other
    // threads stop where they are and the system closes the handles.
    TerminateProcess(GetCurrentProcess(), UINT(code));
#else
    std::quick_exit(code);
#endif
    std::abort(); // TerminateProcess of the current process does not return
}

} // namespace platform
