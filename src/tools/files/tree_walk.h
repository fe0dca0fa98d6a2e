#pragma once

#include "common/task_control.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

// The recursive, top-down walk shared by the folder comparison and the large-file finder.
namespace files {

// One entry of a listed folder that is not a folder (nor a link to one).
struct WalkEntry
{
    // The folder as given to the walk, joined with the sub-folder names and the entry's name.
    const std::filesystem::path &path;
    // The same path relative to the walked folder, components joined by '/' on every system.
    const std::filesystem::path::string_type &rel;
    // Status read following links; `error` is set when it could not be read (a broken link,
    // no permission, the entry removed meanwhile), and the fields below are then meaningless.
    std::error_code error;
    std::uint64_t size = 0;
    double modified = 0;  // seconds since 1970-01-01 UTC, with fraction
    bool regular = false; // a regular file (pipes, sockets and devices are not)
};

enum class WalkMethod {
    Posix,    // openat/fdopendir/readdir/fstatat: the fast walk of Linux and macOS
    Portable, // std::filesystem only, run by the tests of every system
    Windows   // FindFirstFileExW: the walk of Windows, for paths of any length
};

constexpr WalkMethod native_walk()
{
#ifdef _WIN32
    return WalkMethod::Windows;
#else
    return WalkMethod::Posix;
#endif
}

// Lists each folder's entries before entering its sub-folders, in the order the system lists
// them. Links to folders are neither entered nor listed. A folder that cannot be listed, the
// root included, is skipped silently with everything below it. Every other entry is given to
// `visit`. Never throws by itself. With a `control`, the entries given to `visit` are counted
// (a few dozen at a time) and the stop flag is checked before each entry and each folder: the
// walk then throws task::Stopped, with every folder it had open closed.
void walk_tree(const std::filesystem::path &root,
               const std::function<void(const WalkEntry &)> &visit,
               WalkMethod method = native_walk(), const task::Control *control = nullptr);

// The same walk shared by `threads` threads, for callers to whom the order does not matter:
// `visit` is called from all of them at once, so it must be safe to call concurrently. Every
// entry is given once, as by walk_tree; the folders are listed in no defined order. An
// exception from `visit` stops the walk and is thrown again here.
void walk_tree_shared(const std::filesystem::path &root,
                      const std::function<void(const WalkEntry &)> &visit, int threads,
                      WalkMethod method = native_walk(), const task::Control *control = nullptr);

} // namespace files
