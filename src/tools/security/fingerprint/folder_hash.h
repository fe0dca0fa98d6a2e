#pragma once

#include "common/task_control.h"
#include "platform/os.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The SHA-256 of every file under a folder, the GNU checksum list that records them, and the
// check of such a list (or of an MD5 one) against the files it names.
namespace folder_hash {

// Files are hashed this many at a time.
inline constexpr int THREADS = 2;

struct Line
{
    // Relative to the folder, '/' between components, as the system holds it: bytes on POSIX
    // systems, UTF-16 on Windows.
    std::filesystem::path::string_type rel;
    std::string sha256; // empty when the file could not be read
    bool error = false;
};

struct Hashes
{
    std::vector<Line> lines; // in path order
    std::size_t files = 0;   // files hashed
    std::size_t errors = 0;  // files that could not be read
    // Hashed files whose names no list can hold (a Windows name with an unpaired surrogate,
    // which UTF-8 cannot write): left out of the list, which is then incomplete.
    std::size_t unwritable = 0;
    // Folders that could not be listed, so that their files are missing from the list: each
    // relative to the hashed folder, or the hashed folder itself by its path.
    std::vector<std::filesystem::path> unlisted;
};

// Walks the folder as the folder comparison does (links to folders not entered, folders that
// cannot be listed skipped and kept in `unlisted`) and hashes every regular file, THREADS at a
// time. A file that cannot be read, or a broken link, is an error and gets no hash. Throws
// task::Stopped when stopped.
Hashes hash_folder(const std::filesystem::path &root, const task::Control *control = nullptr,
                   platform::Os os = platform::current_os());

// "{hash}  {path}" or "erreur de lecture : {path}" per line, "dossier illisible : {path}" per
// folder that could not be listed, then the names no list can hold ("nom impossible à écrire
// dans la liste : {path}"), the summary and the incompleteness.
QString hashes_text(const Hashes &hashes);
// "{n} fichier(s) — {errors} erreur(s) de lecture"
QString hashes_summary(const Hashes &hashes);
// "Liste incomplète : {k} dossier(s) illisible(s)." when folders could not be listed (and the
// count of names no list can hold, when there are such names), else empty.
QString incomplete_text(const Hashes &hashes);
// The GNU list of the files hashed under `folder`, to be saved as `list`: "HASH  ./path" per
// hashed file, LF line ends, names as the system's bytes (UTF-8 on Windows); a name holding a
// backslash, a line feed or a carriage return is escaped, its line starting with a backslash.
// When `list` lies in the folder, it is left out: it is about to be replaced.
QByteArray sums_file(const Hashes &hashes, const std::filesystem::path &folder = {},
                     const std::filesystem::path &list = {});

// GNU's escaping of a name in a list: "\\", "\n" and "\r" for a backslash, a line feed and a
// carriage return. `unescape_name` gives nothing for any other escape or a backslash at the end.
std::string escape_name(std::string_view name);
std::optional<std::string> unescape_name(std::string_view escaped);

// Windows names are UTF-16, the lists UTF-8: nothing for an unpaired surrogate, which UTF-8
// cannot hold, or for bytes that are not UTF-8.
std::optional<std::string> utf8_of(std::u16string_view text);
std::optional<std::u16string> utf16_of(std::string_view bytes);

enum class State { Correct, Different, Missing, Outside };

struct Checked
{
    std::string name;                         // its bytes, escapes undone, no leading "./"
    std::array<unsigned char, 32> expected{}; // the digest: its first 16 bytes for MD5
    bool md5 = false;
    State state = State::Missing;

    // Lower-case hexadecimal digits: 32 for MD5, 64 for SHA-256.
    std::string expected_hex() const;
};

// A line of a list that is none of its entries, nor blank, nor a comment, nor armour.
struct UnreadableLine
{
    std::uint64_t number = 0; // from 1, counted from the file's start
    std::string text;         // its first 80 characters
};

// The unreadable lines named one by one; past these, they are only counted.
inline constexpr std::size_t UNREADABLE_NAMED = 1000;

struct Verification
{
    bool recognised = false; // at least one line of a checksum list
    // In the list's order. A deque: no copy of every entry each time it grows.
    std::deque<Checked> entries;
    std::vector<UnreadableLine> unreadable; // the first UNREADABLE_NAMED
    bool signed_list = false;               // clear-signed: its armour was skipped, not checked
    std::size_t correct = 0, different = 0, missing = 0, outside = 0, unreadable_lines = 0;
};

// Reads a checksum list (GNU "HASH  NAME" or "HASH *NAME", BSD "SHA256 (NAME) = HASH") and
// judges every file it names, relative to the list's folder. Names that are absolute, that
// climb out of the folder or that go through a link to a folder are not followed. A file that
// cannot be read counts as different. The kind comes from the number of digits of each hash.
// The list is read one block at a time, each block's lines before the next: any size is read
// in little memory. Blank lines, comments ("#…") and the armour of a clear-signed list are
// skipped. Throws task::Stopped when stopped.
Verification verify_list(const std::filesystem::path &list, const task::Control *control = nullptr,
                         platform::Os os = platform::current_os());
// The parsing alone, for the content of a list; every entry left Missing.
Verification parse_list(const QByteArray &content, platform::Os os = platform::current_os());

// Failures first ("✘ …", then "manquant : …", then "ignoré (hors du dossier) : …", then
// "ligne {n} illisible : {text}"), then "✔ …", then the summary. Names are shown as they are.
QString verification_text(const Verification &verification);
// "{ok} correct(s), {bad} différent(s), {missing} manquant(s)", with the ignored names and the
// unreadable lines after when there are any.
QString verification_summary(const Verification &verification);

} // namespace folder_hash
