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

// Lets every user into the tree: its folders listable, its files readable. A forked child
// that gave up root's rights (as_unprivileged) then meets only the modes a test sets after.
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

// Runs `check` as a user without privileges: as root (as CI runs), in a forked child that
// switched to the user "nobody", so that a file or folder of mode 000 is refused as it is to
// anyone else; otherwise right here. Its answer; a child that could not switch answers false.
// `check` reports through its result only: no QVERIFY inside, the child's would go unseen.
inline bool as_unprivileged(const std::function<bool()> &check)
{
#ifdef _WIN32
    return check();
#else
    if (!running_as_root())
        return check();
    // Looked up before the fork: the child of a threaded process keeps to simple calls.
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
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
}

} // namespace test_support
