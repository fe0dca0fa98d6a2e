/*
 * Builds small file trees for tests, reads them back as bytes, and answers questions about the
 * running process: what it holds open, and what an ordinary user could read. The functions are
 * free-standing and keep no state between calls; platform differences are settled by the
 * preprocessor inside each body. make_files and write_sparse both go through write_file, and
 * entries reads contents back through read_file. For a permission test the order matters: build
 * the tree, call open_to_others, restrict the modes under test, then run the check through
 * as_unprivileged.
 */
#include "fixtures.h"

#include <QOperatingSystemVersion>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/fsuid.h>
#endif

namespace fs = std::filesystem;

namespace test_support {

fs::path folder_path(const QTemporaryDir &dir)
{
#ifdef _WIN32
    return fs::path(dir.path().toStdWString());
#else
    return fs::path(dir.path().toStdString());
#endif
}

bool running_as_root()
{
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

Scratch::Scratch() : root(folder_path(dir))
{
}

// This body runs before the members are destroyed, so the folder is already empty when dir removes
// it.
Scratch::~Scratch()
{
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(root, error))
        fs::remove_all(entry.path(), error);
}

QByteArray read_file(const fs::path &file)
{
    // A file that cannot be opened gives empty bytes, the same answer as an empty file.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(bytes);
}

void write_file(const fs::path &file, const QByteArray &bytes)
{
    std::error_code ignored; // a missing parent shows as a failed write below
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

void write_filled(const fs::path &file, std::uint64_t size, char fill)
{
    constexpr std::uint64_t MIB = 1024 * 1024;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // A size of 3 MiB + 5 takes three full blocks and then 5 bytes. With size 0 the loop is
    // skipped, and opening the stream has already created the empty file.
    const std::string block(std::size_t(std::min<std::uint64_t>(size, MIB)), fill);
    for (std::uint64_t left = size; left > 0;) {
        const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
        out.write(block.data(), std::streamsize(n));
        left -= n;
    }
}

// Names as bytes: UTF-8 on Windows, the bytes themselves elsewhere.
fs::path name_path(const QByteArray &name)
{
    return fs::path(native_name(name));
}

QByteArray path_name(const fs::path &name)
{
    return name_bytes(name.native());
}

void make_files(const fs::path &folder, const QList<QByteArray> &names)
{
    for (const QByteArray &name : names)
        write_file(folder / name_path(name), name);
}

QMap<QByteArray, QByteArray> entries(const fs::path &folder)
{
    QMap<QByteArray, QByteArray> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const QByteArray name = path_name(entry.path().filename());
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be listed as "<folder>".
        if (entry.is_symlink())
            found[name] = "<link>";
        else if (entry.is_directory())
            found[name] = "<folder>";
        else
            found[name] = read_file(entry.path());
    }
    return found;
}

void write_sparse(const fs::path &file, std::uint64_t size)
{
    // resize_file needs an existing file, so an empty one is made first.
    write_file(file, {});
    fs::resize_file(file, size);
}

std::optional<fs::path> unreadable_file()
{
#ifdef _WIN32
    return locked_file();
#endif
#ifdef __linux__
    std::error_code error;
    if (fs::is_regular_file("/proc/self/mem", error))
        return fs::path("/proc/self/mem");
#endif
    return std::nullopt;
}

QByteArray random_bytes(qsizetype size, unsigned seed)
{
    // The standard fixes the sequence of mt19937, so a seed gives the same bytes with every
    // standard library. Each byte is the low 8 bits of one draw.
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

QString path_text(const fs::path &path)
{
    const std::u8string bytes = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

namespace {

QString text_of(const std::string &argument)
{
    return QString::fromStdString(argument);
}

// The element type of platform::Arguments picks the overload; the attribute quiets the unused
// warning where this one is not called.
[[maybe_unused]] QString text_of(const std::wstring &argument)
{
    return QString::fromStdWString(argument);
}

} // namespace

QStringList texts_of(const platform::Arguments &arguments)
{
    QStringList texts;
    for (const auto &argument : arguments)
        texts.append(text_of(argument));
    return texts;
}

platform::RunResult finished(const QByteArray &out, const QByteArray &err)
{
    platform::RunResult run;
    run.out = out;
    run.err = err;
    run.exit_code = 0;
    return run;
}

platform::SystemFolders other_user_folders()
{
    return {native_name("C:\\Windows\\System32"), native_name("C:\\Windows"),
            native_name("C:\\Users\\Jean O'Neil\\AppData\\Local")};
}

bool held_open(const fs::path &file)
{
#ifdef __linux__
    std::error_code error;
    const fs::path target = fs::canonical(file, error);
    for (const auto &entry : fs::directory_iterator("/proc/self/fd", error)) {
        // A failed read gives an empty path, which would equal an empty target when canonical had
        // failed too; hence the check of link_error.
        std::error_code link_error;
        if (fs::read_symlink(entry.path(), link_error) == target && !link_error)
            return true;
    }
    return false;
#elif defined(_WIN32)
    // An opening that shares nothing is refused while any other handle is open on the file or
    // the folder (a folder opens only with the backup flag).
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Other failures, such as a missing file, count as not open.
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return false;
#else
    (void)file;
    return false;
#endif
}

void open_to_others(const fs::path &root)
{
    constexpr auto folder = fs::perms::others_read | fs::perms::others_exec;
    // The recursive iterator yields only what lies below root, so root gets its own call.
    fs::permissions(root, folder, fs::perm_options::add);
    for (const auto &item : fs::recursive_directory_iterator(root)) {
        // fs::permissions follows links and would change the target, which may lie outside the
        // tree.
        if (item.is_symlink())
            continue;
        fs::permissions(item.path(), item.is_directory() ? folder : fs::perms::others_read,
                        fs::perm_options::add);
    }
}

bool as_unprivileged(const std::function<bool()> &check)
{
#ifdef _WIN32
    return check();
#else
    if (!running_as_root())
        return check();
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
#ifdef __linux__
    ::setfsgid(gid);
    ::setfsuid(uid);
    // setfsuid reports no error, so a second call reads back what the first achieved. If the
    // switch was refused, the check does not run and the answer is false.
    const bool switched = ::setfsuid(uid) == int(uid); // answers the identity in force
    const bool passed = switched && check();
    ::setfsuid(0);
    ::setfsgid(0);
    return passed;
#else
    // Output still buffered here would be copied into the child and written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Groups go first: once setuid has given up root, the process may no longer change them.
        // Exit code 2 reaches the parent as false.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
            ::geteuid() == 0)
            ::_exit(2);
        const bool passed = check();
        // _exit does not flush stdio buffers, so what the check printed would be lost.
        std::fflush(nullptr);
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
#endif
}

QString windows_release_name()
{
    const QOperatingSystemVersion version = QOperatingSystemVersion::current();
    // Windows 11 still reports major version 10, so the build number decides: 22000 gives "11",
    // 19045 gives "10". Below 10 the minor version decides, as in 6.1 for "7".
    if (version.majorVersion() >= 10)
        return version.microVersion() >= 22000 ? QStringLiteral("11") : QStringLiteral("10");
    switch (version.minorVersion()) {
    case 1:
        return QStringLiteral("7");
    case 2:
        return QStringLiteral("8");
    default:
        return QStringLiteral("8.1");
    }
}

} // namespace test_support
