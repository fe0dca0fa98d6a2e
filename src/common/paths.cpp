/*
 * Asks the system about paths and converts them between native form and QString. `status` follows
 * links and is the base of `file_size`, `is_folder` and `is_regular_file`, while `exists` and
 * `is_link` make their own calls because they must look at the link itself. Paths holding a NUL
 * are turned away before any of these system calls, and on Windows the calls receive the result of
 * `system_path`. The remaining functions treat a path mostly as text.
 */
#include "common/paths.h"

#include "common/long_paths.h"
#include "common/unicode_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace paths {

namespace {

bool has_nul(const fs::path &path)
{
    // System calls take NUL-terminated text: "a", NUL, "b" would be answered as if the path were
    // "a".
    return path.native().find(fs::path::value_type(0)) != fs::path::string_type::npos;
}

#ifdef _WIN32

// Seconds since 1970 of a time in 100 ns ticks since 1601.
double seconds_of(const FILETIME &time)
{
    // Whole seconds and the remainder are converted apart because present-day tick counts exceed
    // the 53 bits a double holds exactly. 116444736000000000 ticks give 11644473600 s, hence 0.
    const std::uint64_t ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return double(ticks / 10000000) - 11644473600.0 + double(ticks % 10000000) / 1e7;
}

std::error_code last_error()
{
    // Must be called right after the failing call, since a later system call may overwrite the
    // code.
    return std::error_code(int(GetLastError()), std::system_category());
}

#endif

} // namespace

// On failure only `error` is of use, and the other fields keep their defaults. On Windows a folder
// can be opened only with FILE_FLAG_BACKUP_SEMANTICS.
Status status(const fs::path &path)
{
    Status status;
    if (has_nul(path)) {
        status.error = std::make_error_code(std::errc::invalid_argument);
        return status;
    }
#ifdef _WIN32
    // Attributes only, through a handle: a file that another program holds without sharing
    // still answers, and a link is followed to its target.
    const HANDLE handle = CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        status.error = last_error();
        return status;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) {
        // Read before CloseHandle, which could change the last error.
        status.error = last_error();
    } else {
        status.folder = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // The disk test leaves out pipes and character devices, which can also be opened by name.
        status.regular = !status.folder && GetFileType(handle) == FILE_TYPE_DISK;
        if (status.regular)
            status.size =
                (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
        status.modified = seconds_of(information.ftLastWriteTime);
    }
    CloseHandle(handle);
#else
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        status.error = std::error_code(errno, std::generic_category());
        return status;
    }
    status.folder = S_ISDIR(info.st_mode);
    status.regular = S_ISREG(info.st_mode);
    if (status.regular)
        status.size = std::uint64_t(info.st_size);
    status.modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
#endif
    return status;
}

// Any failure of the system call counts as absent, a refused access included.
bool exists(const fs::path &path)
{
    if (has_nul(path))
        return false;
#ifdef _WIN32
    return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
#endif
}

bool same_file(const fs::path &a, const fs::path &b)
{
    if (has_nul(a) || has_nul(b))
        return false;
    std::error_code error;
    // `equivalent` reports an error when neither path exists; that too gives false.
    return fs::equivalent(system_path(a), system_path(b), error) && !error;
}

bool is_link(const fs::path &path)
{
    if (has_nul(path))
        return false;
#ifdef _WIN32
    const fs::path system = system_path(path);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // The attribute marks every kind of reparse point, junctions included; only the tag that the
    // search returns in `dwReserved0` singles out symbolic links.
    WIN32_FIND_DATAW data;
    const HANDLE found = FindFirstFileW(system.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE)
        return false;
    FindClose(found);
    return data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
#else
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
#endif
}

std::uint64_t file_size(const fs::path &path, std::error_code &error)
{
    const Status found = paths::status(path);
    error = found.error;
    // Something that exists but has no file size becomes an error of its own. The 0 returned with
    // an error looks like an empty file, so callers must test `error` first.
    if (!error && !found.regular)
        error = std::make_error_code(found.folder ? std::errc::is_a_directory
                                                  : std::errc::not_supported);
    return error ? 0 : found.size;
}

std::uint64_t file_size(const fs::path &path)
{
    std::error_code error;
    const std::uint64_t size = paths::file_size(path, error);
    // The exception carries the path, which `failure::describe` adds in brackets on Windows.
    if (error)
        throw fs::filesystem_error("file_size", path, error);
    return size;
}

fs::path field_path(const QString &text)
{
    if (text.isEmpty())
        return fs::path(".");
    fs::path typed = from_text(text);
    if (typed.is_absolute())
        return typed;
    std::error_code error;
    // When the working directory cannot be read, the relative path is returned as typed.
    fs::path here = fs::current_path(error);
    return error ? typed : here / typed;
}

bool is_folder(const fs::path &path)
{
    const Status found = paths::status(path);
    return !found.error && found.folder;
}

bool is_regular_file(const fs::path &path)
{
    const Status found = paths::status(path);
    return !found.error && found.regular;
}

QString display(const fs::path &path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    const std::string &native = path.native();
    return QString::fromUtf8(native.data(), qsizetype(native.size()));
#endif
}

fs::path from_text(const QString &text)
{
#ifdef _WIN32
    return fs::path(text.toStdWString());
#else
    return fs::path(text.toStdString());
#endif
}

QString last_component(const QString &typed, platform::Os os)
{
    auto is_separator = [os](QChar c) {
        return c == u'/' || (os == platform::Os::Windows && c == u'\\');
    };
    // "/home/a//" is cut to "/home/a", then read back to the separator before it, giving "a". "/"
    // leaves nothing, and "C:\" on Windows is reduced to "C:", caught below.
    qsizetype end = typed.size();
    while (end > 0 && is_separator(typed[end - 1]))
        --end;
    qsizetype start = end;
    while (start > 0 && !is_separator(typed[start - 1]))
        --start;
    QString last = typed.mid(start, end - start);
    // "C:" alone is a drive, not a name.
    if (os == platform::Os::Windows && start == 0 && last.size() == 2 && last[1] == u':')
        return QString();
    return last;
}

bool same_path_text(const QString &a, const QString &b, platform::Os os)
{
    // Only letter case is levelled: "a/b" and "a\b" remain different texts.
    if (os == platform::Os::Windows)
        return unicode::full_lower(a) == unicode::full_lower(b);
    return a == b;
}

} // namespace paths
