#pragma once

#include "platform/os.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <system_error>

// Path fields: what the user typed or chose, turned into a path the tools can test and walk.
namespace paths {

// The field's whole text as a path: the empty text is the working directory, a relative text
// is resolved against it. Never throws, whatever the text holds.
std::filesystem::path field_path(const QString &text);

// Every question the program asks the system about a path the user gave goes through here:
// on Windows these are asked with the path's extended-length form past the classic length
// limit, of the system itself (the C runtime under std::filesystem stops at 260 characters).

// What the system says of a path, links followed as by stat(2).
struct Status
{
    std::error_code error; // set when it could not be asked: missing, no permission…; the
                           // fields below are then meaningless
    bool folder = false;
    bool regular = false;   // a regular file (not a folder, pipe, device or socket)
    std::uint64_t size = 0; // of a regular file
    double modified = 0;    // seconds since 1970-01-01 UTC, with fraction
};
Status status(const std::filesystem::path &path);

// Whether something has that name, a dangling link included (links not followed).
bool exists(const std::filesystem::path &path);

// Whether the path itself is a symbolic link (not followed).
bool is_link(const std::filesystem::path &path);
// Two paths reach the same existing file or folder (links followed); false when either cannot
// be reached.
bool same_file(const std::filesystem::path &a, const std::filesystem::path &b);

// File-system tests that follow links and never throw (a text of 5,000 characters or with a
// NUL is simply "not a file").
bool is_folder(const std::filesystem::path &path);
bool is_regular_file(const std::filesystem::path &path);

// The size of a regular file (links followed). The first throws std::filesystem::filesystem_error
// carrying the system's error code.
std::uint64_t file_size(const std::filesystem::path &path);
std::uint64_t file_size(const std::filesystem::path &path, std::error_code &error);

// A path for display: native bytes decoded as UTF-8, invalid sequences shown as U+FFFD.
QString display(const std::filesystem::path &path);
// The native path of a text (UTF-8 on POSIX systems).
std::filesystem::path from_text(const QString &text);

// The last component of a path as typed: a trailing separator does not count, and a drive or
// file-system root or an empty text gives the empty text. Windows also separates with '\'.
QString last_component(const QString &typed, platform::Os os = platform::current_os());

// Two path texts name the same path: equal texts, compared after full lower-casing on Windows.
bool same_path_text(const QString &a, const QString &b, platform::Os os = platform::current_os());

} // namespace paths
