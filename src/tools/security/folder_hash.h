#pragma once

#include "common/task_control.h"
#include "platform/os.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

// The SHA-256 of every file under a folder, the GNU checksum list that records them, and the
// check of such a list (or of an MD5 one) against the files it names.
namespace folder_hash {

// Files are hashed this many at a time.
inline constexpr int THREADS = 2;

struct Line
{
    QString path;       // relative to the folder, '/' between components, for display
    std::string rel;    // the same as bytes: native on POSIX systems, UTF-8 on Windows
    std::string sha256; // empty when the file could not be read
    bool error = false;
};

struct Hashes
{
    std::vector<Line> lines; // in path order
    std::size_t files = 0;   // files hashed
    std::size_t errors = 0;  // files that could not be read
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
// folder that could not be listed, then the summary and the incompleteness.
QString hashes_text(const Hashes &hashes);
// "{n} fichier(s) — {errors} erreur(s) de lecture"
QString hashes_summary(const Hashes &hashes);
// "Liste incomplète : {k} dossier(s) illisible(s)." when folders could not be listed, else empty.
QString incomplete_text(const Hashes &hashes);
// The GNU list: "HASH  ./path" per hashed file, LF line ends; a name holding a line feed or a
// backslash is escaped, its line starting with a backslash.
QByteArray sums_file(const Hashes &hashes);

enum class State { Correct, Different, Missing, Outside };

struct Checked
{
    QString path;         // as the list names it
    std::string name;     // its bytes
    std::string expected; // lower-case hexadecimal digits: 32 for MD5, 64 for SHA-256
    State state = State::Missing;
};

struct Verification
{
    bool recognised = false;      // at least one line of a checksum list
    std::vector<Checked> entries; // in the list's order
    std::size_t correct = 0, different = 0, missing = 0, outside = 0, unreadable_lines = 0;
};

// Reads a checksum list (GNU "HASH  NAME" or "HASH *NAME", BSD "SHA256 (NAME) = HASH") and
// judges every file it names, relative to the list's folder. Names that are absolute or that
// climb out of the folder are not followed. A file that cannot be read counts as different.
// The kind comes from the number of digits of each hash. Throws task::Stopped when stopped.
Verification verify_list(const std::filesystem::path &list, const task::Control *control = nullptr,
                         platform::Os os = platform::current_os());
// The parsing alone, for the content of a list; every entry left Missing.
Verification parse_list(const QByteArray &content, platform::Os os = platform::current_os());

// Failures first ("✘ …", then "manquant : …", then "ignoré (hors du dossier) : …"), then
// "✔ …", then the summary.
QString verification_text(const Verification &verification);
// "{ok} correct(s), {bad} différent(s), {missing} manquant(s)", with the ignored names and the
// unreadable lines after when there are any.
QString verification_summary(const Verification &verification);

} // namespace folder_hash
