#pragma once

#include "common/path_order.h"
#include "platform/os.h"

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

// The batch renamer without its window: which files of a folder get which numbered name, the
// conflict test, and the renaming in two phases through temporary names. Names are handled as
// native strings (bytes on POSIX systems), so names that are not valid UTF-8 are renamed too.
namespace rename_plan {

namespace fs = std::filesystem;

struct Pair
{
    fs::path source;
    fs::path target;
};
using Mapping = std::vector<Pair>;

// Typed start values are accepted up to 18 digits either side of zero: every number of the
// plan is then exact in 64 bits, and a value read by the field as saturated is never used.
inline constexpr std::int64_t START_LIMIT = 999'999'999'999'999'999;

// The part of a name from its last dot, unless that dot is the first or the last character.
platform::NativeString extension(const platform::NativeString &name);
// Full Unicode lower-case mapping, independent of the locale; bytes that are not UTF-8 stay.
inline platform::NativeString lower(const platform::NativeString &text)
{
    return paths::lower_native(text);
}

// The number of characters of the numbers: at least 3, and enough for the last one.
int number_width(std::int64_t start, std::size_t count);
// The number padded with zeros to the width, a minus sign first and counted in the width.
std::string number_text(std::int64_t number, int width);

// '/' everywhere, and also '\' on Windows.
bool has_separator(const platform::NativeString &name, platform::Os os);

// Path order (paths::path_less): part by part, each by code point, lower-cased first on
// Windows. Stable, so names that compare equal keep the order in which the system listed them.
using paths::path_less;
void sort_files(std::vector<fs::path> &files, platform::Os os);

// Same path: identical texts, or equal after full lower-casing on Windows.
bool same_path(const fs::path &a, const fs::path &b, platform::Os os);

// The folder's direct entries that are files (regular files and links to them), in the
// system's order; nothing when the folder cannot be listed.
std::optional<std::vector<fs::path>> list_files(const fs::path &folder);

enum class Stop {
    Unreadable,       // the folder could not be listed
    NoNumber,         // the start value is no number
    StartOutOfLimits, // beyond START_LIMIT
    Separator,        // the prefix holds a path separator
};

struct Preview
{
    Mapping mapping;          // empty when the folder is missing or holds no files
    std::optional<Stop> stop; // set when the preview stopped with a failure
};

// The plan for a folder. The start value is read only once the folder has been listed, and
// only when the folder exists: `read_start` gives nothing for a text that is no number.
Preview make_preview(const fs::path &folder, const QString &prefix,
                     const std::function<std::optional<std::int64_t>()> &read_start,
                     platform::Os os = platform::current_os());

// "{old name}  →  {new name}"
QString preview_line(const Pair &pair);

// Two targets are the same path, or a target names an existing entry (a dangling link
// included) that is not one of the sources.
bool has_conflict(const Mapping &mapping, platform::Os os = platform::current_os());

using RandomBytes = std::array<std::uint8_t, 4>;
using RandomSource = std::function<RandomBytes()>;
// Renames without ever replacing an existing entry; a taken target gives file_exists.
using RenameFunction = std::function<std::error_code(const fs::path &from, const fs::path &to)>;

// 4 bytes of the cryptographically secure source; throws when it cannot deliver.
RandomBytes secure_random();
// ".__tavrendo_tmp_{index}_{8 hex digits}{extension as is}"
platform::NativeString temporary_name(std::size_t index, const RandomBytes &bytes,
                                      const platform::NativeString &source_name);

// The system's rename that refuses to replace: renameat2(RENAME_NOREPLACE) on Linux,
// renamex_np(RENAME_EXCL) on macOS, MoveFileExW without replacement on Windows; where the file
// system lacks it, a check for an existing entry, then the plain rename.
std::error_code exclusive_rename(const fs::path &from, const fs::path &to);
// The fallback alone: refuses when the target exists, else the plain rename.
std::error_code checked_rename(const fs::path &from, const fs::path &to);

// Names Windows cannot hold: reserved device names (with or without an extension), forbidden
// characters, a trailing dot or space.
bool allowed_on_windows(const std::wstring &name);

// A file that a failed batch could not put back: where it is now, and its name before.
struct Stray
{
    fs::path present;
    fs::path original;
};

// A rename that failed; what() is the system's message with the paths concerned.
class RenameFailure : public std::runtime_error
{
public:
    RenameFailure(const std::error_code &error, const fs::path &from, const fs::path &to);
    RenameFailure(const std::error_code &error, const std::string &message);
    std::error_code code() const { return error_; }

    // After a failed batch: the files that could not take their old name back.
    std::vector<Stray> strays;

private:
    std::error_code error_;
};

// The longest name the folder's file system holds, in the units it counts: bytes from
// pathconf(_PC_NAME_MAX) on POSIX systems, 255 UTF-16 units on Windows; nothing when unknown.
using NameLimit = std::function<std::optional<std::size_t>(const fs::path &folder)>;
std::optional<std::size_t> name_limit(const fs::path &folder);

// Why the file system cannot hold a name of the plan (a new name, or the longest temporary
// name it would draw): too long for the folder's limit, or a name Windows refuses. Nothing
// when every name fits.
std::optional<QString> unfit_name(const Mapping &mapping, platform::Os os = platform::current_os(),
                                  const NameLimit &limit = name_limit);

// The plan that puts every target back under its source's name.
Mapping reversed(const Mapping &mapping);
// The first pair whose target no longer names an entry of the file system.
std::optional<std::size_t> first_missing_target(const Mapping &mapping);

struct Renamer
{
    RenameFunction rename = exclusive_rename;
    RandomSource random = secure_random;
};

// Phase 1 renames every source, in plan order, to a fresh temporary name in its folder (drawn
// again while it names an existing entry or a target of the plan); phase 2 renames every
// temporary file to its target. All or nothing: at the first failure every file is put back
// under its source's name (those already at their target included), then RenameFailure is
// thrown with the first failure's text and, in `strays`, any file that could not be put back.
void carry_out(const Mapping &mapping, const Renamer &renamer = {});

} // namespace rename_plan
