#include "tools/files/tree_walk.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// Counts a folder's entries for the progress a few dozen at a time, so that the threads of a
// shared walk seldom meet on the one counter, and checks the stop flag before each entry. The
// rest is counted when the folder's listing ends, however it ends.
class Counter
{
public:
    explicit Counter(const task::Control *control) : control_(control) {}
    ~Counter()
    {
        if (control_ && pending_ > 0)
            control_->add_files(pending_);
    }
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;

    void check() const
    {
        if (control_)
            control_->check();
    }
    void count()
    {
        if (control_ && ++pending_ == BATCH) {
            control_->add_files(BATCH);
            pending_ = 0;
        }
    }

private:
    static constexpr std::uint64_t BATCH = 64;
    const task::Control *control_;
    std::uint64_t pending_ = 0;
};

#ifndef _WIN32

double seconds(const struct timespec &time)
{
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// One folder: its entries go to `visit` while it is open (fstatat on its descriptor); its
// sub-folders are returned, to be entered after it is closed, so only one descriptor is open
// at a time however deep the tree.
Subfolders list_posix(const fs::path &folder, const NativeString &rel_prefix,
                      const std::function<void(const WalkEntry &)> &visit,
                      const task::Control *control)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    // Closed however the listing ends: a stop or a failure of `visit` leaves by an exception.
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, &::closedir);
    Counter counter(control);
    Subfolders subfolders;
    fs::path path;
    NativeString rel;
    while (const dirent *item = ::readdir(dir)) {
        const char *name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        counter.check();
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
        counter.count();
    }
    return subfolders;
}

#endif

double seconds(fs::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

Subfolders list_portable(const fs::path &folder, const NativeString &rel_prefix,
                         const std::function<void(const WalkEntry &)> &visit,
                         const task::Control *control)
{
    Counter counter(control);
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return {};
    Subfolders subfolders;
    NativeString rel;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break; // the folder went away while being listed
        counter.check();
        const fs::directory_entry &item = *it;
        std::error_code kind_error;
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
        if (!entry.error && !fs::exists(status))
            entry.error = std::make_error_code(std::errc::no_such_file_or_directory);
        if (!entry.error) {
            entry.regular = fs::is_regular_file(status);
            entry.size = entry.regular ? fs::file_size(path, entry.error) : 0;
        }
        if (!entry.error)
            entry.modified = seconds(fs::last_write_time(path, entry.error));
        visit(entry);
        counter.count();
    }
    return subfolders;
}

Subfolders list_folder(const fs::path &folder, const NativeString &rel_prefix,
                       const std::function<void(const WalkEntry &)> &visit, WalkMethod method,
                       const task::Control *control)
{
    if (control)
        control->check();
#ifndef _WIN32
    if (method == WalkMethod::Posix)
        return list_posix(folder, rel_prefix, visit, control);
#endif
    return list_portable(folder, rel_prefix, visit, control);
}

NativeString child_prefix(const NativeString &rel_prefix, const NativeString &name)
{
    NativeString prefix = rel_prefix + name;
    prefix.push_back(fs::path::value_type('/'));
    return prefix;
}

// Depth first, each folder's files before its sub-folders, sub-folders in listing order. A stack
// of its own rather than recursion: the nesting of a tree is not ours to bound.
void walk_from(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
               WalkMethod method, const task::Control *control)
{
    std::vector<std::pair<fs::path, NativeString>> pending{{root, NativeString()}};
    while (!pending.empty()) {
        auto [folder, rel_prefix] = std::move(pending.back());
        pending.pop_back();
        const Subfolders names = list_folder(folder, rel_prefix, visit, method, control);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            pending.emplace_back(folder / *name, child_prefix(rel_prefix, *name));
    }
}

} // namespace

void walk_tree(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
               WalkMethod method, const task::Control *control)
{
    walk_from(root, visit, method, control);
}

void walk_tree_shared(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
                      int threads, WalkMethod method, const task::Control *control)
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
            changed.wait(lock, [&] { return !waiting.empty() || listing == 0; });
            if (waiting.empty())
                return; // nothing waits and nobody lists: the walk is over
            Folder folder = std::move(waiting.front());
            waiting.pop_front();
            ++listing;
            lock.unlock();
            Subfolders names;
            std::exception_ptr failed;
            try {
                names = list_folder(folder.path, folder.rel_prefix, visit, method, control);
            } catch (...) {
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
            changed.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(walker);
    walker();
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace files
