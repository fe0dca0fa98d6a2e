/*
 * Builds an argument list and starts nothing. The system is a parameter, so each branch can run on
 * any machine: reveal_command picks the program, and as_argument keeps a relative path from being
 * read as an option.
 */
#include "platform/file_manager.h"

namespace platform {

namespace {

using Char = NativeString::value_type;

NativeString text(const char *ascii)
{
    NativeString result;
    for (; *ascii; ++ascii)
        result.push_back(Char(*ascii));
    return result;
}

// Read as the system the command is meant for: "C:\x" and "\\server\x" are absolute on
// Windows, "/x" everywhere else.
bool is_absolute(const NativeString &path, Os os)
{
    if (os == Os::Windows) {
        const bool drive = path.size() >= 3 && path[1] == Char(':') &&
                           (path[2] == Char('\\') || path[2] == Char('/'));
        const bool unc = path.size() >= 2 && (path[0] == Char('\\') || path[0] == Char('/')) &&
                         path[1] == path[0];
        return drive || unc;
    }
    return !path.empty() && path[0] == Char('/');
}

// An absolute path passes unchanged. A relative "-x" becomes "./-x", or ".\-x" for Windows.
NativeString as_argument(const NativeString &path, Os os)
{
    if (is_absolute(path, os))
        return path;
    if (path.empty())
        return text(".");
    return text(os == Os::Windows ? ".\\" : "./") + path;
}

// Only "/" counts as a separator, since the Windows branch does not come here. "/a/b" gives "/a"
// and "/b" gives "/"; a bare "b" gives an empty path, which as_argument turns into ".".
NativeString parent_of(const NativeString &path)
{
    const auto slash = path.find_last_of(Char('/'));
    if (slash == NativeString::npos)
        return NativeString();
    if (slash == 0)
        return text("/");
    return path.substr(0, slash);
}

} // namespace

Arguments reveal_command(const std::filesystem::path &file, Os os, const SystemFolders &folders)
{
    const NativeString &path = file.native();
    switch (os) {
    case Os::Windows:
        // Its path always quoted (windows_command_line): explorer splits "/select," on commas.
        return {program_path(Program::Explorer, os, folders), text("/select,"),
                as_argument(path, os)};
    case Os::MacOS:
        return {text("open"), text("-R"), as_argument(path, os)};
    case Os::Other:
        break;
    }
    return {text("xdg-open"), as_argument(parent_of(path), os)};
}

} // namespace platform
