#pragma once

#include "platform/os.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

// The layout shared by both data files, and their reading and writing.
namespace store {

using Json = nlohmann::ordered_json;

// A data file could not be written; what() is the system's message.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

enum class LineEnd { Lf, CrLf };
LineEnd line_end_for(platform::Os os);

// Two-space indent, non-ASCII written as itself, JSON's escapes, no final line end.
std::string layout(const Json &value, LineEnd line_end = line_end_for(platform::current_os()));

// Deeper than this, a data file is not ours: these files nest three levels, and every reader and
// the writer recurse once per level, so an unbounded file would exhaust the stack.
inline constexpr int MAX_JSON_DEPTH = 256;

// Whether the arrays and objects of the JSON text nest at most max_depth deep. Counts without
// recursion and without parsing; brackets inside strings do not count.
bool nesting_within(std::string_view text, int max_depth = MAX_JSON_DEPTH);

// The JSON value of the text, or nothing when it starts with a byte-order mark, is not valid
// UTF-8, is not valid JSON or nests deeper than MAX_JSON_DEPTH.
std::optional<Json> parse_json(std::string_view text);

// The file's JSON value, or nothing when it is missing or unreadable, holds more than max_bytes
// (decided on its size, and never more than max_bytes + 1 read whatever the size said), or its
// text does not parse (parse_json).
std::optional<Json> read_json(const std::filesystem::path &file, std::uint64_t max_bytes);

// Told of every reading of a data file by read_json, after it: the file and the bytes read. Tests
// count readings with it; empty, the default, for none.
using ReadObserver = std::function<void(const std::filesystem::path &, std::uint64_t)>;
void set_read_observer(ReadObserver observer);

// Whether a regular file exists there and holds at least one byte.
bool has_content(const std::filesystem::path &file);

// Replaces the file's content in one step: a temporary file beside it
// ("{name}.tavrendo-XXXXXX.tmp"), then a rename, so a failure never leaves half a file. Throws
// StoreError. The caller holds the file's DataFileLock, whose taking removes the temporaries
// that killed copies left, and no other file.
void write_atomically(const std::filesystem::path &file, const std::string &bytes);

// Renames an existing, non-empty file to `name` in its folder ("{name}-2.json", … when taken),
// so that the write that replaces it destroys nothing the user had. Throws StoreError.
void set_aside(const std::filesystem::path &file, const QString &name);

// Held around every write of a data file, and around the read before it, so that two copies of
// the program started from the same folder never interleave their read-modify-writes: a lock
// on a file beside the data file ("historique.json.lock"), removed again on release. The
// system drops the lock of a process that ends, killed or crashed, so a lock file it leaves
// behind is simply taken over. Throws StoreError when the lock file cannot be created, or when
// another copy holds the lock longer than lock_wait().
class DataFileLock
{
public:
    explicit DataFileLock(const std::filesystem::path &file);
    ~DataFileLock();
    DataFileLock(const DataFileLock &) = delete;
    DataFileLock &operator=(const DataFileLock &) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held;
};

// The longest wait for another copy's lock: a write of these small files takes milliseconds.
std::chrono::milliseconds lock_wait();
void set_lock_wait(std::chrono::milliseconds wait); // tests shorten it

// The lock file that guards a data file.
std::filesystem::path lock_file_of(const std::filesystem::path &file);

// One try at opening a lock file, creating it when missing: the open file (a descriptor, or a
// HANDLE on Windows), or the system's error code.
struct LockFileOpening
{
    std::intptr_t file = -1;
    int error = 0; // 0 when opened
};
LockFileOpening open_lock_file(const std::filesystem::path &lock); // the system's

// Tests refuse openings with it; empty, the default, for open_lock_file.
using LockFileOpener = std::function<LockFileOpening(const std::filesystem::path &)>;
void set_lock_file_opener(LockFileOpener opener);

// The system's code for a refused opening: EACCES, or ERROR_ACCESS_DENIED on Windows.
int access_denied_error();

} // namespace store
