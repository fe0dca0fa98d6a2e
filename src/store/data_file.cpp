#include "store/data_file.h"

#include "common/long_paths.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "platform/system_message.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <utility>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace store {

namespace {

std::atomic<std::chrono::milliseconds::rep> lock_wait_ms{10000};

std::mutex read_observer_lock;
ReadObserver read_observer;

void observe_reading(const fs::path &file, std::uint64_t bytes)
{
    ReadObserver observer;
    {
        const std::lock_guard lock(read_observer_lock);
        observer = read_observer;
    }
    if (observer)
        observer(file, bytes);
}

// A data file's temporary: "{name}.tavrendo-XXXXXX.tmp" beside it, a name that only this
// program makes, renamed over the file once complete.
const fs::path::string_type TEMPORARY_MARK = fs::path(".tavrendo-").native();
const fs::path::string_type TEMPORARY_END = fs::path(".tmp").native();
constexpr std::size_t TEMPORARY_RANDOM = 6;

bool is_letter_or_digit(fs::path::value_type c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A copy killed between writing its temporary and renaming it leaves the temporary behind;
// whoever holds the lock next is alone in writing, so every temporary of ours is a leftover, and
// goes. Any other name is the user's, "favoris.json.backup" or "historique.json.123456" alike.
void remove_leftover_temporaries(const fs::path &file)
{
    const auto prefix = file.filename().native() + TEMPORARY_MARK;
    const std::size_t length = prefix.size() + TEMPORARY_RANDOM + TEMPORARY_END.size();
    std::error_code error;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().native();
        if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(length - TEMPORARY_END.size(), TEMPORARY_END.size(), TEMPORARY_END) != 0)
            continue;
        const auto random = name.begin() + std::ptrdiff_t(prefix.size());
        if (std::all_of(random, random + std::ptrdiff_t(TEMPORARY_RANDOM), is_letter_or_digit) &&
            paths::is_regular_file(it->path()))
            leftovers.push_back(it->path());
    }
    for (const fs::path &leftover : leftovers)
        fs::remove(leftover, error);
}

fs::path temporary_name(const fs::path &file)
{
    static constexpr char LETTERS[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto name = file.filename().native() + TEMPORARY_MARK;
    for (std::size_t i = 0; i < TEMPORARY_RANDOM; ++i)
        name += fs::path::value_type(
            LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))]);
    name += TEMPORARY_END;
    return file.parent_path() / name;
}

// The bytes on the disk before the rename, so that a crash right after it leaves the new
// content rather than an empty file.
bool flush_to_disk(QFile &out)
{
    if (!out.flush())
        return false;
#ifdef _WIN32
    return ::_commit(out.handle()) == 0;
#else
    return ::fsync(out.handle()) == 0;
#endif
}

// Replaces `file` by `temporary` in one step; the system's message on failure.
std::optional<std::string> replace_file(const fs::path &temporary, const fs::path &file)
{
#ifdef _WIN32
    // A reader of another copy that holds the file open without sharing its deletion refuses
    // the replacement for the moment of its read: try again for a short while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!MoveFileExW(temporary.c_str(), file.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        if ((code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) ||
            std::chrono::steady_clock::now() >= deadline)
            return platform::windows_message(int(code)).toStdString();
        Sleep(2);
    }
#else
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return std::error_code(errno, std::generic_category()).message();
#endif
    return std::nullopt;
}

} // namespace

LineEnd line_end_for(platform::Os os)
{
    return os == platform::Os::Windows ? LineEnd::CrLf : LineEnd::Lf;
}

std::string layout(const Json &value, LineEnd line_end)
{
    std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    if (line_end == LineEnd::Lf)
        return text;
    // A line feed inside a string is escaped, so every raw one is a line end of the layout.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::optional<Json> read_json(const fs::path &file, std::uint64_t max_bytes)
{
    // Only a regular file is read: a folder or a pipe in the file's place reads as nothing. A
    // file larger than any of ours is not read at all.
    const paths::Status status = paths::status(file);
    if (status.error || !status.regular || status.size > max_bytes) {
        observe_reading(file, 0);
        return std::nullopt;
    }
    std::string bytes;
    bool too_large = false;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            observe_reading(file, 0);
            return std::nullopt;
        }
        // Bounded even when the file grew since its size was taken.
        bytes.reserve(std::size_t(status.size));
        std::vector<char> block(std::size_t(std::min<std::uint64_t>(max_bytes, 1 << 16)) + 1);
        while (in && !too_large) {
            in.read(block.data(), std::streamsize(block.size()));
            bytes.append(block.data(), std::size_t(in.gcount()));
            too_large = bytes.size() > max_bytes;
        }
        const bool failed = in.bad();
        observe_reading(file, bytes.size());
        if (failed || too_large)
            return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return parse_json(bytes);
}

void set_read_observer(ReadObserver observer)
{
    const std::lock_guard lock(read_observer_lock);
    read_observer = std::move(observer);
}

bool nesting_within(std::string_view text, int max_depth)
{
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            if (++depth > max_depth)
                return false;
            break;
        case ']':
        case '}':
            --depth; // unbalanced text fails to parse anyway
            break;
        default:
            break;
        }
    }
    return true;
}

std::optional<Json> parse_json(std::string_view text)
{
    // nlohmann would skip a byte-order mark; a file that has one is not ours.
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    if (!nesting_within(text))
        return std::nullopt;
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

bool has_content(const fs::path &file)
{
    const paths::Status status = paths::status(file);
    return !status.error && status.regular && status.size > 0;
}

void write_atomically(const fs::path &file, const std::string &bytes)
{
    QFile out;
    fs::path temporary;
    // A name already taken (a leftover of a copy that is still running) is never overwritten.
    for (int attempt = 0; !out.isOpen(); ++attempt) {
        temporary = temporary_name(file);
        out.setFileName(paths::display(temporary));
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
            (attempt >= 100 || !QFile::exists(out.fileName())))
            throw StoreError(out.errorString().toStdString());
    }
    const bool written =
        out.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && flush_to_disk(out);
    const QString message = out.errorString();
    out.close();
    std::error_code ignored;
    if (!written || out.error() != QFileDevice::NoError) {
        fs::remove(temporary, ignored);
        throw StoreError((written ? out.errorString() : message).toStdString());
    }
    if (const auto failure = replace_file(temporary, file)) {
        fs::remove(temporary, ignored);
        throw StoreError(*failure);
    }
}

void set_aside(const fs::path &file, const QString &name)
{
    if (!has_content(file))
        return;
    const fs::path folder = file.parent_path();
    fs::path aside = folder / paths::from_text(name);
    std::error_code error;
    for (int n = 2; paths::exists(aside); ++n)
        aside = folder / paths::from_text(name.chopped(5) + QStringLiteral("-%1.json").arg(n));
    fs::rename(file, aside, error);
    if (error)
        throw StoreError(error.message());
}

std::chrono::milliseconds lock_wait()
{
    return std::chrono::milliseconds(lock_wait_ms.load());
}

void set_lock_wait(std::chrono::milliseconds wait)
{
    lock_wait_ms.store(wait.count());
}

fs::path lock_file_of(const fs::path &file)
{
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

namespace {

// When this process released a data file's lock last. A copy that adds entries one after the
// other would otherwise take the lock back before another copy's next try, for as long as it
// keeps adding: it first leaves others a moment, which keeps every wait short.
std::atomic<std::chrono::steady_clock::rep> last_release{0};
constexpr std::chrono::milliseconds LEAVE_OTHERS{4};
constexpr std::chrono::milliseconds RETRY{1};

void leave_others_a_moment()
{
    const auto released = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(last_release.load()));
    const auto until = released + LEAVE_OTHERS;
    if (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(until);
}

StoreError held_by_another_copy(const fs::path &file)
{
    return StoreError("Le fichier " + shown::name(file.filename()).toStdString() +
                      " est utilisé par une autre copie du programme.");
}

std::mutex lock_file_opener_lock;
LockFileOpener lock_file_opener;

LockFileOpening try_lock_file(const fs::path &lock)
{
    LockFileOpener opener;
    {
        const std::lock_guard guard(lock_file_opener_lock);
        opener = lock_file_opener;
    }
    return opener ? opener(lock) : open_lock_file(lock);
}

std::string system_text(int error);
bool lock_file_listed(const fs::path &lock);

// The lock file, open, created when missing. On Windows a lock file that its holder is deleting
// refuses every opening for a moment: a refused opening is tried again until the deadline while
// the file is there. With no file there, the folder refuses the creation, and waiting would only
// hold the caller up; it is tried once more, as the holder's file may have gone between the
// refusal and the look.
std::intptr_t open_lock(const fs::path &lock, std::chrono::steady_clock::time_point deadline)
{
    bool refused_without_file = false;
    for (;;) {
        const LockFileOpening opening = try_lock_file(lock);
        if (opening.error == 0)
            return opening.file;
        if (opening.error != access_denied_error() || std::chrono::steady_clock::now() >= deadline)
            throw StoreError(system_text(opening.error));
        if (!lock_file_listed(lock)) {
            if (refused_without_file)
                throw StoreError(system_text(opening.error));
            refused_without_file = true;
            continue;
        }
        refused_without_file = false;
        std::this_thread::sleep_for(RETRY);
    }
}

} // namespace

void set_lock_file_opener(LockFileOpener opener)
{
    const std::lock_guard guard(lock_file_opener_lock);
    lock_file_opener = std::move(opener);
}

#ifndef _WIN32

namespace {

std::string system_text(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

bool lock_file_listed(const fs::path &lock)
{
    struct stat info;
    return ::lstat(lock.c_str(), &info) == 0;
}

} // namespace

LockFileOpening open_lock_file(const fs::path &lock)
{
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return fd < 0 ? LockFileOpening{-1, errno} : LockFileOpening{fd, 0};
}

int access_denied_error()
{
    return EACCES;
}

// flock: the kernel releases it when the holder's last descriptor closes, at its end included.
struct DataFileLock::Held
{
    fs::path path;
    int fd = -1;
};

DataFileLock::DataFileLock(const fs::path &file) : held(std::make_unique<Held>())
{
    held->path = lock_file_of(file);
    const auto deadline = std::chrono::steady_clock::now() + lock_wait();
    leave_others_a_moment();
    for (;;) {
        const int fd = int(open_lock(held->path, deadline));
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                ::close(fd);
                throw StoreError(system_text(error));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                throw held_by_another_copy(file);
            }
            std::this_thread::sleep_for(RETRY);
        }
        // The holder before us removes the file as it releases: a lock taken on a file that
        // no longer has the name guards nothing, so start again on the one that has it.
        struct stat locked = {}, named = {};
        if (::fstat(fd, &locked) == 0 && ::stat(held->path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            held->fd = fd;
            remove_leftover_temporaries(file);
            return;
        }
        ::close(fd);
    }
}

DataFileLock::~DataFileLock()
{
    // Removed while still held, so no other copy can lock the name in between.
    ::unlink(held->path.c_str());
    ::close(held->fd);
    last_release.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

#else

// LockFileEx on the open lock file, as flock on POSIX systems: the system releases it when its
// holder's handle closes, at the holder's end included, killed or crashed. A lock file that no
// process holds, whoever left it (another PC, when the program lives on a removable drive), is
// simply locked again.
struct DataFileLock::Held
{
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

std::string system_text(int error)
{
    return std::system_category().message(error);
}

// Listed in its folder: a file that its holder is deleting still is, though every opening and
// every look at its attributes is refused.
bool lock_file_listed(const fs::path &lock)
{
    WIN32_FIND_DATAW data;
    const HANDLE found = FindFirstFileW(lock.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE)
        return false;
    FindClose(found);
    return true;
}

// The lock file's identity: the file we hold and the file that has the name must be one.
std::optional<std::pair<DWORD, std::uint64_t>> identity(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    return std::pair(information.dwVolumeSerialNumber,
                     (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

std::optional<std::pair<DWORD, std::uint64_t>> identity(const std::wstring &name)
{
    const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    auto found = identity(handle);
    CloseHandle(handle);
    return found;
}

} // namespace

LockFileOpening open_lock_file(const fs::path &lock)
{
    // Shared for everything: waiting copies open it too, and its holder deletes it while others
    // may have it open.
    const HANDLE handle = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {-1, int(GetLastError())};
    return {reinterpret_cast<std::intptr_t>(handle), 0};
}

int access_denied_error()
{
    return ERROR_ACCESS_DENIED;
}

DataFileLock::DataFileLock(const fs::path &file) : held(std::make_unique<Held>())
{
    const std::wstring name = paths::system_path(lock_file_of(file)).native();
    const auto deadline = std::chrono::steady_clock::now() + lock_wait();
    leave_others_a_moment();
    for (;;) {
        const auto handle = reinterpret_cast<HANDLE>(open_lock(fs::path(name), deadline));
        OVERLAPPED whole{};
        while (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                           &whole)) {
            const DWORD error = GetLastError();
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
                CloseHandle(handle);
                throw StoreError(system_text(int(error)));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                CloseHandle(handle);
                throw held_by_another_copy(file);
            }
            std::this_thread::sleep_for(RETRY);
        }
        // As on POSIX systems: the holder before us deleted the file as it released it.
        const auto locked = identity(handle);
        if (locked && locked == identity(name)) {
            held->handle = handle;
            remove_leftover_temporaries(file);
            return;
        }
        CloseHandle(handle);
    }
}

DataFileLock::~DataFileLock()
{
    // Marked for deletion while still held, so no other copy can lock the name in between;
    // the name goes with the last handle.
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(held->handle, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(held->handle);
    last_release.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

#endif

} // namespace store
