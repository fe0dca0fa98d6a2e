#pragma once

#include "common/task_control.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

// The recursive, top-down walk shared by the folder comparison, the large-file finder and the
// folder hashes.
namespace tree {

// One entry of a listed folder that is not a folder (nor a link to one).
struct WalkEntry
{
    // The folder being listed: the folder as given to the walk, joined with the sub-folder names.
    const std::filesystem::path &folder;
    // The entry's name in it.
    const std::filesystem::path::value_type *name;
    // The entry's path relative to the walked folder, components joined by '/' on every system.
    const std::filesystem::path::string_type &rel;
    // Status read following links; `error` is set when it could not be read (a broken link,
    // no permission, the entry removed meanwhile), and the fields below are then meaningless.
    std::error_code error;
    std::uint64_t size = 0;
    double modified = 0;  // seconds since 1970-01-01 UTC, with fraction
    bool regular = false; // a regular file (pipes, sockets and devices are not)
    // Where the file lies on its disk as far as the walk learns it without asking more: the
    // inode number on POSIX systems, whose order is roughly that of the file's blocks. 0 when
    // unknown (the portable and the Windows walks).
    std::uint64_t file_id = 0;
    // A symbolic link, whose target gave the status above, and the size of the link itself: the
    // length of the path it holds on POSIX systems, what the folder listing says on Windows.
    // Both are set even when the target's status could not be read.
    bool link = false;
    std::uint64_t link_size = 0;
    // Found inside a junction the walk entered: the files of another folder, seen through it.
    bool beyond_junction = false;

    // The folder joined with the name. Made at each call, not by the walk: a path costs more than
    // the status read, and most walks keep few of the paths they go through.
    std::filesystem::path path() const { return folder / name; }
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

// What the Windows walk does with an entry, from its attributes and reparse tag as a folder
// listing gives them: a folder is entered, a junction too (it stands for its folder), a
// symbolic link to a folder is skipped; anything else is listed (a link to a file is followed).
enum class WindowsEntry { Enter, List, Skip };
WindowsEntry windows_entry(std::uint32_t attributes, std::uint32_t reparse_tag);
// Whether the entry stands for another place, from the same attributes and tag: a symbolic link
// or a junction. Other reparse points (cloud and deduplicated files) hold their own content.
bool windows_link(std::uint32_t attributes, std::uint32_t reparse_tag);

// The values of the Windows headers, so the rule above runs in the tests of every system.
namespace windows {
inline constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr std::uint32_t TAG_MOUNT_POINT = 0xA0000003; // a junction
inline constexpr std::uint32_t TAG_SYMLINK = 0xA000000C;
} // namespace windows

// A folder as the system knows it, whatever the path that reaches it: (device, inode) on POSIX
// systems, (volume serial number, file index) on Windows.
struct FolderId
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FolderId &) const = default;
};

// The folders a walk went through from its root down to the one it lists. A junction to one of
// them (to the folder itself or an ancestor) would make the walk list the same files again at
// every level without end: such a folder is not entered.
class FolderTrail
{
public:
    // The trail one level down, into the folder `id`; nothing when `id` is already on `above`.
    static std::shared_ptr<const FolderTrail> enter(std::shared_ptr<const FolderTrail> above,
                                                    FolderId id);

    FolderTrail(std::shared_ptr<const FolderTrail> above, FolderId id)
        : above_(std::move(above)), id_(id)
    {
    }
    ~FolderTrail();
    FolderTrail(const FolderTrail &) = delete;
    FolderTrail &operator=(const FolderTrail &) = delete;

private:
    mutable std::shared_ptr<const FolderTrail> above_; // let go of one at a time, see ~FolderTrail

    FolderId id_;
};

// A folder the walk could not list (no permission, a path past the system's limit, removed
// meanwhile), or could list only in part: what it did not list, and everything below that, is
// missing from the walk.
struct UnlistedFolder
{
    // The folder as given to the walk, joined with the sub-folder names.
    std::filesystem::path path;
    // Relative to the walked folder, components joined by '/'; empty for the walked folder itself.
    std::filesystem::path::string_type rel;
    std::error_code error;
};

// The folders a walk could not list, in the order of their relative paths (code unit by code
// unit), so that the same tree always gives the same list.
using Unlisted = std::vector<UnlistedFolder>;

// Lists each folder's entries before entering its sub-folders, in the order the system lists
// them. Links to folders are neither entered nor listed; a Windows junction is entered as a
// folder, unless it leads back to a folder the walk is already in (see FolderTrail). A folder that
// cannot be listed, the root included, is skipped with everything below it and returned. Every
// other entry is given to `visit`. Never throws by itself. With a `control`, the entries given to
// `visit` are counted (a few dozen at a time) and the stop flag is checked before each entry and
// each folder: the walk then throws task::Stopped, with every folder it had open closed.
Unlisted walk_tree(const std::filesystem::path &root,
                   const std::function<void(const WalkEntry &)> &visit,
                   WalkMethod method = native_walk(), const task::Control *control = nullptr);

// The same walk shared by `threads` threads, for callers to whom the order does not matter:
// `visit` is called from all of them at once, so it must be safe to call concurrently. Every
// entry is given once, as by walk_tree; the folders are listed in no defined order. An
// exception from `visit` stops the walk and is thrown again here.
Unlisted walk_tree_shared(const std::filesystem::path &root,
                          const std::function<void(const WalkEntry &)> &visit, int threads,
                          WalkMethod method = native_walk(),
                          const task::Control *control = nullptr);

// Where the tests stand in for the system: Wine makes no junction, and no system lets a test
// make a folder whose identity is that of another. Never installed outside the tests.
namespace testing {

// What a folder listing says of an entry: its Windows attributes and reparse tag.
struct Listed
{
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;
};

struct Seam
{
    // The entry as a Windows folder listing would give it, in place of what the system says of
    // it, for every walk method; nothing leaves the system's answer.
    std::function<std::optional<Listed>(const std::filesystem::path &entry)> listed;
    // A folder's identity, in place of the system's; nothing leaves the system's.
    std::function<std::optional<FolderId>(const std::filesystem::path &folder)> identity;
};

// For the walks that start after; nullptr gives the system back.
void set_seam(const Seam *seam);

} // namespace testing

} // namespace tree
