/*
 * Walks a folder tree and hands each entry that is not a folder to a callback, with its size, time
 * and any error. A lister reads one folder, visits its files and returns the names of its
 * sub-folders; the walks decide when those are entered. walk_tree does so by recursion on the
 * calling thread, walk_tree_shared through a queue that several threads empty and refill. Links to
 * folders are neither visited nor entered, and a folder that cannot be opened counts as empty.
 */
#include "tools/files/tree_walk.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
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
using Subfolders = std::vector<NativeString>;

#ifndef _WIN32

double seconds(const struct timespec &time)
{
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// One folder: its entries go to `visit` while it is open (fstatat on its descriptor); its
// sub-folders are returned, to be entered after it is closed, so only one descriptor is open
// at a time however deep the tree.
Subfolders list_posix(const fs::path &folder, const NativeString &rel_prefix,
                      const std::function<void(const WalkEntry &)> &visit)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR *dir = ::fdopendir(fd);
    // Once fdopendir succeeds the stream owns fd and closedir closes it; only on failure is it
    // still ours to close.
    if (!dir) {
        ::close(fd);
        return {};
    }
    Subfolders subfolders;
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
        // This call follows links, so a link is measured by its target. A link to nothing fails
        // here and is still visited, carrying the error.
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
    return subfolders;
}

#endif

// to_sys converts from the file clock's own epoch to Unix time, so both listers report times on
// the same scale.
double seconds(fs::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

Subfolders list_portable(const fs::path &folder, const NativeString &rel_prefix,
                         const std::function<void(const WalkEntry &)> &visit)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return {};
    Subfolders subfolders;
    NativeString rel;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break; // the folder went away while being listed
        const fs::directory_entry &item = *it;
        std::error_code kind_error;
        // If the kind cannot be read both answers are false, and the entry goes on as a file for
        // the status call below to judge.
        const bool is_link = item.is_symlink(kind_error);
        const bool is_folder = item.is_directory(kind_error); // follows links
        if (is_folder) {
            if (!is_link) // a junction counts as a folder and is entered
                subfolders.push_back(item.path().filename().native());
            continue;
        }
        rel.assign(rel_prefix).append(item.path().filename().native());
        const fs::path &path = item.path();
        WalkEntry entry{path, rel, {}, 0, 0, false};
        const fs::file_status status = fs::status(path, entry.error);
        // A missing target can come back as a file type alone, with no error set, so the error is
        // supplied here.
        if (!entry.error && !fs::exists(status))
            entry.error = std::make_error_code(std::errc::no_such_file_or_directory);
        if (!entry.error) {
            entry.regular = fs::is_regular_file(status);
            // file_size fails on anything but a regular file, so other kinds get 0. When it fails
            // the value returned is no size: entry.error must be checked before size is used.
            entry.size = entry.regular ? fs::file_size(path, entry.error) : 0;
        }
        if (!entry.error)
            entry.modified = seconds(fs::last_write_time(path, entry.error));
        visit(entry);
    }
    return subfolders;
}

Subfolders list_folder(const fs::path &folder, const NativeString &rel_prefix,
                       const std::function<void(const WalkEntry &)> &visit,
                       [[maybe_unused]] WalkMethod method)
{
#ifndef _WIN32
    if (method == WalkMethod::Posix)
        return list_posix(folder, rel_prefix, visit);
#endif
    return list_portable(folder, rel_prefix, visit);
}

// The prefix "a/" and the name "b" give "a/b/", to which a lister appends a file name. The root's
// prefix is empty, so relative paths never start with a slash.
NativeString child_prefix(const NativeString &rel_prefix, const NativeString &name)
{
    NativeString prefix = rel_prefix + name;
    prefix.push_back(fs::path::value_type('/'));
    return prefix;
}

// The listing is complete before the first sub-folder is entered, so a folder's own files are
// visited ahead of those deeper down. The recursion goes as deep as the folders do.
void walk_from(const fs::path &folder, const NativeString &rel_prefix,
               const std::function<void(const WalkEntry &)> &visit, WalkMethod method)
{
    for (const NativeString &name : list_folder(folder, rel_prefix, visit, method))
        walk_from(folder / name, child_prefix(rel_prefix, name), visit, method);
}

} // namespace

void walk_tree(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
               WalkMethod method)
{
    walk_from(root, NativeString(), visit, method);
}

// visit runs outside the lock, on the caller's thread and on the helpers, so it must bear being
// called from several threads at once. The caller counts as one of threads: 4 starts 3 helpers, 1
// or less none.
void walk_tree_shared(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
                      int threads, WalkMethod method)
{
    struct Folder
    {
        fs::path path;
        NativeString rel_prefix;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Folder> waiting{{root, NativeString()}};
    int listing = 0; // folders being listed right now; their sub-folders are still to come
    std::exception_ptr failure;

    auto walker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // An empty queue alone does not end the walk. While one thread lists the root nothing
            // waits, but listing is 1, so the others stay for the sub-folders it may bring.
            changed.wait(lock, [&] { return !waiting.empty() || listing == 0; });
            if (waiting.empty())
                return; // nothing waits and nobody lists: the walk is over
            Folder folder = std::move(waiting.front());
            waiting.pop_front();
            // Raised under the same lock that took the folder off the queue; otherwise another
            // walker could see nothing waiting and nobody listing, and leave early.
            ++listing;
            lock.unlock();
            Subfolders names;
            std::exception_ptr failed;
            try {
                names = list_folder(folder.path, folder.rel_prefix, visit, method);
            } catch (...) {
                // An exception that left a helper's thread function would end the program, so it
                // is carried over to the caller instead.
                failed = std::current_exception();
            }
            lock.lock();
            if (failed) {
                // `visit` failed: the walk stops, and the failure reaches the caller as in
                // the walk of one thread.
                if (!failure)
                    failure = failed;
                waiting.clear();
                names.clear();
            }
            for (const NativeString &name : names)
                waiting.push_back({folder.path / name, child_prefix(folder.rel_prefix, name)});
            --listing;
            // Wakes all, since several folders may have been queued, and at the end every waiting
            // thread has to see that the walk is over.
            changed.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(walker);
    walker();
    // The helpers use this function's locals by reference, so they must end before it returns or
    // throws. After the joins failure can be read without the lock.
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace files
