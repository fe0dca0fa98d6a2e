#pragma once

// Fixture helpers that need no widget: the core test programs use them as well.

#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <unistd.h>
#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#endif
#ifdef __linux__
#include <sys/fsuid.h>
#endif

namespace test_support {

// The temporary folder as a native path.
inline std::filesystem::path folder_path(const QTemporaryDir &dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

// Whether the tests run as root, for whom a file of mode 000 is still readable.
inline bool running_as_root()
{
    return ::geteuid() == 0;
}

// Lets every user into the tree: its folders listable, its files readable. A check run
// without root's rights (as_unprivileged) then meets only the modes a test sets after.
inline void open_to_others(const std::filesystem::path &root)
{
    namespace fs = std::filesystem;
    constexpr auto folder = fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(root, folder, fs::perm_options::add);
    for (const auto &item : fs::recursive_directory_iterator(root)) {
        if (item.is_symlink())
            continue;
        fs::permissions(item.path(), item.is_directory() ? folder : fs::perms::others_read,
                        fs::perm_options::add);
    }
}

// Runs `check` as a user without privileges, so that a file or folder of mode 000 is refused
// as it is to anyone else; its answer. As root (as CI runs) on Linux, this thread's file-system
// identity becomes "nobody" for the call, which also drops root's right to override file modes
// (threads that `check` starts inherit it); elsewhere as root, `check` runs in a forked child
// that switched to "nobody". Otherwise it simply runs here. `check` reports through its result.
inline bool as_unprivileged(const std::function<bool()> &check)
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
    const bool switched = ::setfsuid(uid) == int(uid); // answers the identity in force
    const bool passed = switched && check();
    ::setfsuid(0);
    ::setfsgid(0);
    return passed;
#else
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
            ::geteuid() == 0)
            ::_exit(2);
        const bool passed = check();
        std::fflush(nullptr);
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
#endif
}

} // namespace test_support
