#include "common/tree_walk.h"

#include "common/long_paths.h"
#include "common/paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tree {

namespace {

using platform::NativeString;
// A sub-folder to enter, and whether it is a junction: what lies below it is another folder's.
struct Subfolder
{
    NativeString name;
    bool junction = false;
};
using Subfolders = std::vector<Subfolder>;
using Trail = std::shared_ptr<const FolderTrail>;

// A listed folder's sub-folders, and the trail that leads into them; `failure` when the folder
// could not be listed, or not to its end.
struct Listing
{
    Subfolders subfolders;
    Trail trail;
    std::optional<std::error_code> failure;
};

Listing failed_listing(std::error_code error)
{
    Listing listing;
    listing.failure = error;
    return listing;
}

std::error_code last_error()
{
#ifdef _WIN32
    return std::error_code(int(GetLastError()), std::system_category());
#else
    return std::error_code(errno, std::generic_category());
#endif
}

std::atomic<const testing::Seam *> installed_seam{nullptr};

// What the tests' seam says of an entry: what the walk does with it, by the Windows rule. Nothing
// is made for the entry unless a seam is installed.
struct FakedEntry
{
    WindowsEntry what;
    bool link; // a junction or a symbolic link
};
std::optional<FakedEntry> seam_entry(const fs::path &folder, const fs::path::value_type *name)
{
    const testing::Seam *seam = installed_seam.load(std::memory_order_relaxed);
    if (!seam || !seam->listed)
        return std::nullopt;
    const auto listed = seam->listed(folder / name);
    if (!listed)
        return std::nullopt;
    return FakedEntry{windows_entry(listed->attributes, listed->reparse_tag),
                      windows_link(listed->attributes, listed->reparse_tag)};
}

std::optional<FolderId> seam_identity(const fs::path &folder)
{
    const testing::Seam *seam = installed_seam.load(std::memory_order_relaxed);
    if (!seam || !seam->identity)
        return std::nullopt;
    return seam->identity(folder);
}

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
Listing list_posix(const fs::path &folder, const NativeString &rel_prefix, const Trail &above,
                   const std::function<void(const WalkEntry &)> &visit,
                   const task::Control *control)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed_listing(last_error());
    struct stat own;
    if (::fstat(fd, &own) != 0) {
        const std::error_code error = last_error();
        ::close(fd);
        return failed_listing(error);
    }
    const auto faked = seam_identity(folder);
    Trail trail = FolderTrail::enter(
        above, faked ? *faked : FolderId{std::uint64_t(own.st_dev), std::uint64_t(own.st_ino)});
    if (!trail) {
        ::close(fd);
        return {}; // a folder the walk is already in: not a failure
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const std::error_code error = last_error();
        ::close(fd);
        return failed_listing(error);
    }
    // Closed however the listing ends: a stop or a failure of `visit` leaves by an exception.
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, &::closedir);
    Counter counter(control);
    Listing listing;
    Subfolders &subfolders = listing.subfolders;
    NativeString rel;
    for (;;) {
        errno = 0; // the end of the folder and a failure both answer null; errno tells them apart
        const dirent *item = ::readdir(dir);
        if (!item) {
            if (errno != 0)
                listing.failure = last_error();
            break;
        }
        const char *name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        counter.check();
        unsigned char type = item->d_type;
        struct stat status;
        // Gone meanwhile: the status below fails too, and the entry is reported as failed.
        if (type == DT_UNKNOWN && ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
        const auto faked = seam_entry(folder, name);
        if (faked && faked->what == WindowsEntry::Skip)
            continue;
        if ((faked && faked->what == WindowsEntry::Enter) || (!faked && type == DT_DIR)) {
            subfolders.push_back({name, faked && faked->link});
            continue;
        }
        std::uint64_t link_size = 0;
        if (type == DT_LNK && ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            link_size = std::uint64_t(status.st_size);
        const bool ok = ::fstatat(fd, name, &status, 0) == 0;
        const int error = ok ? 0 : errno;
        if (ok && S_ISDIR(status.st_mode))
            continue; // a link to a folder
        rel.assign(rel_prefix).append(name);
        WalkEntry entry{folder, name, rel, {}, 0, 0, false};
        entry.link = type == DT_LNK;
        entry.link_size = link_size;
        if (ok) {
            entry.size = std::uint64_t(status.st_size);
            entry.modified = seconds(status.st_mtim);
            entry.regular = S_ISREG(status.st_mode);
            entry.file_id = std::uint64_t(status.st_ino);
        } else {
            entry.error = std::error_code(error, std::generic_category());
        }
        visit(entry);
        counter.count();
    }
    listing.trail = std::move(trail);
    return listing;
}

#endif

#ifdef _WIN32

// Seconds since 1970 of a time in 100 ns ticks since 1601.
double seconds_of(const FILETIME &time)
{
    const std::uint64_t ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return double(ticks / 10000000) - 11644473600.0 + double(ticks % 10000000) / 1e7;
}

// The folder's identity, a junction followed to the folder it stands for.
std::optional<FolderId> folder_id(const fs::path &folder, std::error_code &error)
{
    const HANDLE handle = CreateFileW(paths::system_path(folder).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information);
    if (!known)
        error = last_error();
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return FolderId{information.dwVolumeSerialNumber,
                    (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

#else

std::optional<FolderId> folder_id(const fs::path &folder, std::error_code &error)
{
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0) {
        error = last_error();
        return std::nullopt;
    }
    return FolderId{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

#endif

// The trail into `folder`. No trail and no failure: the folder loops back to one the walk is
// in, and is not listed.
Listing trail_into(const fs::path &folder, const Trail &above)
{
    std::error_code error;
    auto id = seam_identity(folder);
    if (!id)
        id = folder_id(folder, error);
    if (!id)
        return failed_listing(error);
    Listing listing;
    listing.trail = FolderTrail::enter(above, *id);
    return listing;
}

#ifdef _WIN32

// One folder through FindFirstFileExW, given the extended form past the length limit: its
// answers carry each entry's size and time, so only links are opened (to follow them).
Listing list_windows(const fs::path &folder, const NativeString &rel_prefix, const Trail &above,
                     bool beyond_junction, const std::function<void(const WalkEntry &)> &visit,
                     const task::Control *control)
{
    Listing listing = trail_into(folder, above);
    if (!listing.trail)
        return listing;
    WIN32_FIND_DATAW data;
    const HANDLE find =
        FindFirstFileExW(paths::system_path(folder / L"*").c_str(), FindExInfoBasic, &data,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." nor "..": empty, it has nothing to find.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return listing;
        return failed_listing(last_error());
    }
    // Closed however the listing ends: a stop or a failure of `visit` leaves by an exception.
    const std::unique_ptr<void, BOOL(WINAPI *)(HANDLE)> closer(find, &FindClose);
    Counter counter(control);
    Subfolders &subfolders = listing.subfolders;
    NativeString rel;
    do {
        const wchar_t *name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
            continue;
        counter.check();
        std::uint32_t attributes = data.dwFileAttributes;
        // Outside a reparse point, the tag field holds nothing meaningful.
        std::uint32_t tag = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? data.dwReserved0 : 0;
        if (const testing::Seam *seam = installed_seam.load(std::memory_order_relaxed);
            seam && seam->listed) {
            if (const auto listed = seam->listed(folder / name)) {
                attributes = listed->attributes;
                tag = listed->reparse_tag;
            }
        }
        const bool reparse = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        const bool link = windows_link(attributes, tag);
        switch (windows_entry(attributes, tag)) {
        case WindowsEntry::Enter:
            subfolders.push_back({name, link});
            continue;
        case WindowsEntry::Skip:
            continue;
        case WindowsEntry::List:
            break;
        }
        WalkEntry entry{folder, name, rel, {}, 0, 0, false};
        entry.link = link;
        entry.link_size = link ? (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
        entry.beyond_junction = beyond_junction;
        paths::Status status;
        if (reparse) {
            // A link: its target's kind, size and time, as stat(2) would give them.
            status = paths::status(entry.path());
            if (!status.error && status.folder)
                continue; // a link to a folder
        } else {
            status.regular = !(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
            status.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            status.modified = seconds_of(data.ftLastWriteTime);
        }
        entry.error = status.error;
        entry.regular = status.regular;
        entry.size = status.regular ? status.size : 0;
        entry.modified = status.modified;
        rel.assign(rel_prefix).append(name);
        visit(entry);
        counter.count();
    } while (FindNextFileW(find, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        listing.failure = last_error();
    return listing;
}

#endif

#ifdef _WIN32

// What a folder listing would say of the entry: its own attributes and reparse tag, not its
// target's; nothing when they cannot be read.
std::optional<std::pair<DWORD, DWORD>> listed_attributes(const fs::path &path)
{
    const fs::path system = paths::system_path(path);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    DWORD tag = 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW data;
        const HANDLE found = FindFirstFileW(system.c_str(), &data);
        if (found == INVALID_HANDLE_VALUE)
            return std::nullopt;
        FindClose(found);
        tag = data.dwReserved0;
    }
    return std::pair(attributes, tag);
}

#endif

Listing list_portable(const fs::path &folder, const NativeString &rel_prefix, const Trail &above,
                      bool beyond_junction, const std::function<void(const WalkEntry &)> &visit,
                      const task::Control *control)
{
    Listing listing = trail_into(folder, above);
    if (!listing.trail)
        return listing;
    Counter counter(control);
    std::error_code error;
    // Past the classic length limit, the system is given the extended form; the entries keep
    // the path as the walk was given it.
    fs::directory_iterator it(paths::system_path(folder), error);
    if (error)
        return failed_listing(error);
    Subfolders &subfolders = listing.subfolders;
    NativeString rel;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            listing.failure = error; // the folder went away while being listed
            break;
        }
        counter.check();
        const NativeString name = it->path().filename().native();
        const fs::path path = folder / name;
        const auto faked = seam_entry(folder, name.c_str());
        if (faked && faked->what == WindowsEntry::Skip)
            continue;
        if (faked && faked->what == WindowsEntry::Enter) {
            subfolders.push_back({name, faked->link});
            continue;
        }
        WalkEntry entry{folder, name.c_str(), rel, {}, 0, 0, false};
        const paths::Status status = paths::status(path); // follows links
#ifdef _WIN32
        const auto listed = listed_attributes(path);
        const bool link = listed && windows_link(listed->first, listed->second);
#else
        const bool link = paths::is_link(path);
#endif
        if (!status.error && status.folder) {
#ifdef _WIN32
            const bool enter =
                listed && windows_entry(listed->first, listed->second) == WindowsEntry::Enter;
#else
            const bool enter = !link;
#endif
            if (enter && !faked)
                subfolders.push_back({name, link});
            continue;
        }
        entry.error = status.error;
        entry.regular = status.regular;
        entry.size = status.regular ? status.size : 0;
        entry.modified = status.modified;
        entry.link = link;
#ifndef _WIN32
        // A link's own size is the length of the path it holds; a Windows listing says 0.
        if (link) {
            std::error_code link_error;
            entry.link_size = fs::read_symlink(path, link_error).native().size();
        }
#endif
        entry.beyond_junction = beyond_junction;
        rel.assign(rel_prefix).append(name);
        visit(entry);
        counter.count();
    }
    return listing;
}

Listing list_folder(const fs::path &folder, const NativeString &rel_prefix, const Trail &above,
                    bool beyond_junction, const std::function<void(const WalkEntry &)> &visit,
                    [[maybe_unused]] WalkMethod method, const task::Control *control)
{
    if (control)
        control->check();
#ifdef _WIN32
    if (method == WalkMethod::Windows)
        return list_windows(folder, rel_prefix, above, beyond_junction, visit, control);
#else
    if (method == WalkMethod::Posix) // no junction there
        return list_posix(folder, rel_prefix, above, visit, control);
#endif
    return list_portable(folder, rel_prefix, above, beyond_junction, visit, control);
}

NativeString child_prefix(const NativeString &rel_prefix, const NativeString &name)
{
    NativeString prefix = rel_prefix + name;
    prefix.push_back(fs::path::value_type('/'));
    return prefix;
}

UnlistedFolder unlisted_folder(const fs::path &path, const NativeString &rel_prefix,
                               std::error_code error)
{
    // The prefix ends with the separator that its entries follow.
    NativeString rel = rel_prefix;
    if (!rel.empty())
        rel.pop_back();
    return {path, std::move(rel), error};
}

Unlisted in_order(Unlisted unlisted)
{
    std::sort(unlisted.begin(), unlisted.end(),
              [](const UnlistedFolder &a, const UnlistedFolder &b) { return a.rel < b.rel; });
    return unlisted;
}

// Depth first, each folder's files before its sub-folders, sub-folders in listing order. A stack
// of its own rather than recursion: the nesting of a tree is not ours to bound.
Unlisted walk_from(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
                   WalkMethod method, const task::Control *control)
{
    struct Folder
    {
        fs::path path;
        NativeString rel_prefix;
        Trail above;
        bool beyond_junction = false;
    };
    std::vector<Folder> pending{{root, NativeString(), nullptr}};
    Unlisted unlisted;
    while (!pending.empty()) {
        Folder folder = std::move(pending.back());
        pending.pop_back();
        const Listing listed = list_folder(folder.path, folder.rel_prefix, folder.above,
                                           folder.beyond_junction, visit, method, control);
        if (listed.failure)
            unlisted.push_back(unlisted_folder(folder.path, folder.rel_prefix, *listed.failure));
        const Subfolders &subs = listed.subfolders;
        for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub)
            pending.push_back({folder.path / sub->name, child_prefix(folder.rel_prefix, sub->name),
                               listed.trail, folder.beyond_junction || sub->junction});
    }
    return in_order(std::move(unlisted));
}

} // namespace

WindowsEntry windows_entry(std::uint32_t attributes, std::uint32_t reparse_tag)
{
    if (!(attributes & windows::ATTRIBUTE_DIRECTORY))
        return WindowsEntry::List;
    // A junction and the other reparse points of folders (cloud and deduplicated folders) are
    // entered; only a symbolic link is not.
    if ((attributes & windows::ATTRIBUTE_REPARSE_POINT) && reparse_tag == windows::TAG_SYMLINK)
        return WindowsEntry::Skip;
    return WindowsEntry::Enter;
}

bool windows_link(std::uint32_t attributes, std::uint32_t reparse_tag)
{
    return (attributes & windows::ATTRIBUTE_REPARSE_POINT) &&
           (reparse_tag == windows::TAG_SYMLINK || reparse_tag == windows::TAG_MOUNT_POINT);
}

std::shared_ptr<const FolderTrail> FolderTrail::enter(std::shared_ptr<const FolderTrail> above,
                                                      FolderId id)
{
    for (const FolderTrail *folder = above.get(); folder; folder = folder->above_.get())
        if (folder->id_ == id)
            return nullptr;
    return std::make_shared<const FolderTrail>(std::move(above), id);
}

FolderTrail::~FolderTrail()
{
    // A trail is as long as the tree is deep: the folders above that nothing else holds go one
    // after the other, not each from the destructor of the one below (that would overflow the
    // stack of a deep tree).
    std::shared_ptr<const FolderTrail> next = std::move(above_);
    while (next && next.use_count() == 1)
        next = std::move(next->above_);
}

Unlisted walk_tree(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
                   WalkMethod method, const task::Control *control)
{
    return walk_from(root, visit, method, control);
}

Unlisted walk_tree_shared(const fs::path &root, const std::function<void(const WalkEntry &)> &visit,
                          int threads, WalkMethod method, const task::Control *control)
{
    struct Folder
    {
        fs::path path;
        NativeString rel_prefix;
        Trail above;
        bool beyond_junction = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Folder> waiting{{root, NativeString(), nullptr}};
    Unlisted unlisted;
    int listing = 0; // folders being listed right now; their sub-folders are still to come
    std::exception_ptr failure;
    std::vector<std::thread> helpers; // the other threads, under the lock
    bool started = false;
    std::function<std::thread()> walker_of;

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
            Listing listed;
            std::exception_ptr failed;
            try {
                listed = list_folder(folder.path, folder.rel_prefix, folder.above,
                                     folder.beyond_junction, visit, method, control);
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
                listed.subfolders.clear();
            }
            if (listed.failure)
                unlisted.push_back(
                    unlisted_folder(folder.path, folder.rel_prefix, *listed.failure));
            for (const Subfolder &sub : listed.subfolders)
                waiting.push_back({folder.path / sub.name,
                                   child_prefix(folder.rel_prefix, sub.name), listed.trail,
                                   folder.beyond_junction || sub.junction});
            // The other threads start once there is a folder for each: a tree of one folder
            // is listed by this thread alone, at the cost of the walk of one thread.
            if (!started && waiting.size() >= 2) {
                started = true;
                try {
                    for (int i = 1; i < threads; ++i)
                        helpers.emplace_back(walker_of());
                } catch (const std::system_error &) {
                    // No more threads to be had: those that run do the walk.
                }
            }
            --listing;
            changed.notify_all();
        }
    };
    walker_of = [&] { return std::thread(walker); };
    walker();
    // Every helper was started before the walk ended, under the lock, by a thread that was
    // still listing: none starts after this.
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return in_order(std::move(unlisted));
}

namespace testing {

void set_seam(const Seam *seam)
{
    installed_seam.store(seam);
}

} // namespace testing

} // namespace tree
