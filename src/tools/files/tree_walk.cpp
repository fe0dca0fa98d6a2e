#include "tools/files/tree_walk.h"

#include <string>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace files {

namespace {

using NativeString = fs::path::string_type;

#ifndef _WIN32

double seconds(const struct timespec &time)
{
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// One folder: its entries go to `visit` while it is open (fstatat on its descriptor), its
// sub-folders are entered after it is closed, so only one descriptor is open at a time
// however deep the tree.
void walk_posix(const fs::path &folder, const NativeString &rel_prefix,
                const std::function<void(const WalkEntry &)> &visit)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> subfolders;
    fs::path path;
    NativeString rel;
    while (const dirent *item = ::readdir(dir)) {
        const char *name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = item->d_type;
        struct stat status;
        // Gone meanwhile: the status below fails too, and the entry is reported as failed.
        if (type == DT_UNKNOWN && ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
        if (type == DT_DIR) {
            subfolders.emplace_back(name);
            continue;
        }
        const bool ok = ::fstatat(fd, name, &status, 0) == 0;
        const int error = ok ? 0 : errno;
        if (ok && S_ISDIR(status.st_mode))
            continue; // a link to a folder
        rel.assign(rel_prefix).append(name);
        path = folder / name;
        WalkEntry entry{path, rel, {}, 0, 0, false};
        if (ok) {
            entry.size = std::uint64_t(status.st_size);
            entry.modified = seconds(status.st_mtim);
            entry.regular = S_ISREG(status.st_mode);
        } else {
            entry.error = std::error_code(error, std::generic_category());
        }
        visit(entry);
    }
    ::closedir(dir);
    for (const std::string &name : subfolders)
        walk_posix(folder / name, rel_prefix + name + '/', visit);
}

#endif

double seconds(fs::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

void walk_portable(const fs::path &folder, const NativeString &rel_prefix,
                   const std::function<void(const WalkEntry &)> &visit)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return;
    std::vector<fs::path> subfolders;
    NativeString rel;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break; // the folder went away while being listed
        const fs::directory_entry &item = *it;
        std::error_code kind_error;
        const bool is_link = item.is_symlink(kind_error);
        const bool is_folder = item.is_directory(kind_error); // follows links
        if (is_folder) {
            if (!is_link) // a junction counts as a folder and is entered
                subfolders.push_back(item.path().filename());
            continue;
        }
        rel.assign(rel_prefix).append(item.path().filename().native());
        const fs::path &path = item.path();
        WalkEntry entry{path, rel, {}, 0, 0, false};
        const fs::file_status status = fs::status(path, entry.error);
        if (!entry.error && !fs::exists(status))
            entry.error = std::make_error_code(std::errc::no_such_file_or_directory);
        if (!entry.error) {
            entry.regular = fs::is_regular_file(status);
            entry.size = entry.regular ? fs::file_size(path, entry.error) : 0;
        }
        if (!entry.error)
            entry.modified = seconds(fs::last_write_time(path, entry.error));
        visit(entry);
    }
    for (const fs::path &name : subfolders) {
        NativeString prefix = rel_prefix + name.native();
        prefix.push_back(fs::path::value_type('/'));
        walk_portable(folder / name, prefix, visit);
    }
}

} // namespace

void walk_tree(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
               WalkMethod method)
{
#ifndef _WIN32
    if (method == WalkMethod::Posix) {
        walk_posix(root, NativeString(), visit);
        return;
    }
#endif
    walk_portable(root, NativeString(), visit);
}

} // namespace files
