/*
 * Works out which path to start a system tool by, from a table of names and a set of folders. The
 * folders come from system_folders, which asks Windows at each call unless a replacement set is
 * installed; a mutex guards that replacement. program_path takes the folders and the system as
 * arguments, so Windows paths can be built on another system too. full_program_path builds on it
 * and, outside Windows, probes fixed folders through a callable that the caller may replace.
 */
#include "platform/system_programs.h"

#include <mutex>

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace platform {

namespace {

std::mutex installed_mutex;
std::optional<SystemFolders> installed;

NativeString native(const char *ascii)
{
    NativeString text;
    for (; *ascii; ++ascii)
        text.push_back(NativeString::value_type(*ascii));
    return text;
}

// "{folder}\{inside}": Windows' separator whatever system the rule runs on.
NativeString inside(const std::filesystem::path &folder, const char *relative)
{
    NativeString path = folder.native();
    // A drive root already ends in a backslash and gets no second one: "C:\" and "cmd.exe" give
    // "C:\cmd.exe".
    if (!path.empty() && path.back() != NativeString::value_type('\\'))
        path.push_back(NativeString::value_type('\\'));
    return path + native(relative);
}

#ifdef _WIN32
std::filesystem::path folder_of(UINT (*query)(LPWSTR, UINT))
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const UINT length = query(buffer.data(), UINT(buffer.size()));
        if (length == 0)
            return {};
        // On success the count leaves out the terminating null, so it is below the buffer's size;
        // when the buffer is too small it is the size needed, null included, and the next turn
        // fits.
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length);
    }
}

std::filesystem::path local_app_data()
{
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0)
        return {};
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length);
    // The first call counts the terminating null, the second does not: a value of 4 characters
    // gives length 5, then written 4. A value that grew between the calls no longer fits and gives
    // an empty path.
    value.resize(written < length ? written : 0);
    return std::filesystem::path(value);
}
#endif

} // namespace

SystemFolders system_folders()
{
    {
        std::lock_guard lock(installed_mutex);
        // Returned as a copy while the lock is held, so a later set_system_folders cannot change
        // what the caller has.
        if (installed)
            return *installed;
    }
#ifdef _WIN32
    return {folder_of(&GetSystemDirectoryW), folder_of(&GetWindowsDirectoryW), local_app_data()};
#else
    return {};
#endif
}

void set_system_folders(std::optional<SystemFolders> folders)
{
    std::lock_guard lock(installed_mutex);
    installed = std::move(folders);
}

NativeString program_path(Program program, Os os, const SystemFolders &folders)
{
    struct Known
    {
        const char *name;     // elsewhere, and the bare name on Windows
        const char *relative; // on Windows, inside its folder
    };
    static constexpr Known KNOWN[] = {
        {"ping", "PING.EXE"},         {"powershell", "WindowsPowerShell\\v1.0\\powershell.exe"},
        {"cmd", "cmd.exe"},           {"wmic", "wbem\\WMIC.exe"},
        {"sfc", "sfc.exe"},           {"DISM", "Dism.exe"},
        {"chkdsk", "chkdsk.exe"},     {"winget", "Microsoft\\WindowsApps\\winget.exe"},
        {"explorer", "explorer.exe"},
    };
    // The table is indexed by the enum's value, so its rows must keep the order of Program: Wmic
    // is 3 and finds "wmic".
    const Known &known = KNOWN[int(program)];
    if (os != Os::Windows)
        return native(known.name);
    switch (program) {
    case Program::Explorer:
        return inside(folders.windows, known.relative);
    case Program::Winget:
        return folders.local_app_data.empty() ? native(known.name)
                                              : inside(folders.local_app_data, known.relative);
    default:
        return inside(folders.system, known.relative);
    }
}

bool is_program_file(const NativeString &path)
{
    // With an error code the check does not throw: a path that cannot be examined counts as no
    // program.
    std::error_code error;
    // A system folder's program, never a path the user typed.
    return std::filesystem::is_regular_file(std::filesystem::path(path), error); // own path
}

NativeString full_program_path(Program program, Os os, const SystemFolders &folders,
                               const std::function<bool(const NativeString &)> &exists)
{
    const NativeString name = program_path(program, os, folders);
    if (os == Os::Windows)
        return name;
    static constexpr const char *FOLDERS[] = {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"};
    for (const char *folder : FOLDERS) {
        const NativeString candidate = native(folder) + name;
        if (exists(candidate))
            return candidate;
    }
    return native(FOLDERS[0]) + name;
}

} // namespace platform
