#pragma once

#include "platform/os.h"
#include "platform/process.h"

#include <filesystem>
#include <functional>
#include <optional>

// The system's programs that the tools start. On Windows each is started by its full path, never
// by its bare name: the search for a bare name looks in the program's own folder and the current
// folder before the system's, where anyone could have put a program of that name.
namespace platform {

struct SystemFolders
{
    std::filesystem::path system;         // GetSystemDirectoryW: C:\Windows\System32
    std::filesystem::path windows;        // GetWindowsDirectoryW: C:\Windows
    std::filesystem::path local_app_data; // the user's %LOCALAPPDATA%
};

// This system's folders (empty paths on other systems), or those a test installed.
SystemFolders system_folders();
void set_system_folders(std::optional<SystemFolders> folders); // nullopt: the system's again

enum class Program { Ping, PowerShell, Cmd, Wmic, Sfc, Dism, Chkdsk, Winget, Explorer };

// The program to start. On Windows its full path: the system folder for the system's tools
// (PowerShell in WindowsPowerShell\v1.0, WMIC in wbem), the Windows folder for explorer, and
// for winget, which installs itself per user, its alias in the user's
// %LOCALAPPDATA%\Microsoft\WindowsApps (its bare name when that folder is unknown). Elsewhere
// its bare name.
NativeString program_path(Program program, Os os, const SystemFolders &folders);

// The program by its full path on every system: on Windows as above; elsewhere the first of
// /usr/bin, /bin, /usr/sbin and /sbin that holds it, or the first of them when none does (the
// start then fails with the system's message). Never the search order of PATH.
bool is_program_file(const NativeString &path);
NativeString
full_program_path(Program program, Os os, const SystemFolders &folders,
                  const std::function<bool(const NativeString &)> &exists = is_program_file);

} // namespace platform
