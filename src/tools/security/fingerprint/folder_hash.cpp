/*
 * Builds lists of the SHA-256 digests of a folder's files, and checks digest lists against the
 * files they name. hash_folder() walks the folder, sorts what it found and hashes it on several
 * threads; hashes_text() and sums_file() turn the result into text for the window and bytes for a
 * list. In the other direction, ListReader parses lines fed in blocks into entries, and
 * verify_list() settles the state of each. Both directions use run_shared(), where a job writes
 * its result only to the element of its own index, so results need no lock; the totals are counted
 * after the threads are joined.
 */
#include "tools/security/fingerprint/folder_hash.h"

#include "common/block_reader.h"
#include "common/digest.h"
#include "common/path_order.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "common/tree_walk.h"

#include <QStringList>
#include <QUtf8StringView>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace folder_hash {

namespace {

// Runs `job(i, thread)` for every i below `count` on THREADS threads, the calling one (thread 0)
// included. The first exception stops the others after their current item and is thrown again
// here.
void run_shared(std::size_t count, const std::function<void(std::size_t, int)> &job)
{
    // Shared counter of the next item to take. Each thread takes an index by incrementing it, so
    // no item runs twice, and a slow item does not hold up the others. It may end a little above
    // `count`, which is harmless as the loop tests the index before using it.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto run = [&](int thread) {
        try {
            for (std::size_t i = next++; i < count && !failed; i = next++)
                job(i, thread);
        } catch (...) {
            // Several threads may fail at nearly the same time; the lock lets the first one store
            // its exception and the later ones leave it alone.
            const std::lock_guard lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    // No more threads than items: a count of 3 starts at most two helpers beside the calling
    // thread, and a count of 0 or 1 starts none.
    for (int t = 1; t < THREADS && std::size_t(t) < count; ++t)
        helpers.emplace_back(run, t);
    run(0);
    for (std::thread &helper : helpers)
        helper.join();
    // Read without the lock, since every helper has been joined by now.
    if (failure)
        std::rethrow_exception(failure);
}

// A file's digest of the given kind, from one read; nothing when it cannot be read.
std::optional<std::string> digest_file(const fs::path &file, bool md5, std::vector<char> &buffer,
                                       const task::Control *control)
{
    // Made anew for each call because the kind of digest can change from one entry of a list to
    // the next; the large buffer is the caller's and is reused.
    digest::Digest digest(md5 ? digest::Algorithm::Md5 : digest::Algorithm::Sha256);
    digest.start();
    try {
        blocks::for_each_block(
            file, buffer,
            [&digest](const char *data, std::size_t size) { digest.update(data, size); }, control);
    } catch (const std::system_error &) {
        // Only std::system_error becomes "no digest". Any other exception goes on to run_shared(),
        // which ends the whole run.
        return std::nullopt;
    }
    return digest.finish();
}

// A name that is absolute or climbs out of the list's folder.
bool outside(const std::string &name, platform::Os os)
{
    // An empty name counts as outside too, so it is never joined to the folder and read.
    if (name.empty() || name.front() == '/')
        return true;
    // On Windows a leading backslash or a drive letter also leaves the folder; "C:x" is refused as
    // well as "C:\x", because the test looks only at the colon in second place.
    if (os == platform::Os::Windows &&
        (name.front() == '\\' || (name.size() > 1 && name[1] == ':')))
        return true;
    std::string part;
    // The loop goes one step past the end so that the last component is tested like the others.
    // Components are compared whole: "a/../b" is refused even though it would come back into the
    // folder, while "..a/b" is accepted.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool separator =
            i == name.size() || name[i] == '/' || (os == platform::Os::Windows && name[i] == '\\');
        if (!separator) {
            part += name[i];
            continue;
        }
        if (part == "..")
            return true;
        part.clear();
    }
    return false;
}

// The bytes a list holds for a name: the system's own on POSIX systems, UTF-8 on Windows.
std::optional<std::string> list_bytes(const fs::path::string_type &rel)
{
#ifdef _WIN32
    // Gives nothing for a name with an unpaired surrogate, which Windows allows in file names but
    // UTF-8 cannot hold. Callers treat such a name as impossible to write.
    return utf8_of(std::u16string_view(reinterpret_cast<const char16_t *>(rel.data()), rel.size()));
#else
    return rel;
#endif
}

// The path a list's name stands for: nothing for a Windows name that is not UTF-8.
std::optional<fs::path> name_path(const std::string &name)
{
#ifdef _WIN32
    const auto wide = utf16_of(name);
    if (!wide)
        return std::nullopt;
    return fs::path(std::wstring(wide->begin(), wide->end()));
#else
    return fs::path(name);
#endif
}

bool same_rel(const fs::path::string_type &a, const fs::path::string_type &b)
{
#ifdef _WIN32
    return paths::same_path_text(QString::fromStdWString(a), QString::fromStdWString(b),
                                 platform::Os::Windows);
#else
    return a == b;
#endif
}

bool same_folder(const fs::path &a, const fs::path &b)
{
#ifdef _WIN32
    // Compared as text: the C runtime's file status gives no file index to compare.
    const auto text = [](const fs::path &path) {
        fs::path normal = path.lexically_normal();
        // A path ending in a separator has no file name after normalising, so "C:\a\" is reduced
        // to "C:\a" to equal the form without it. A bare root such as "C:\" has no relative part
        // and is kept as it is.
        if (!normal.has_filename() && normal.has_relative_path())
            normal = normal.parent_path();
        return QString::fromStdWString(normal.native());
    };
    return paths::same_path_text(text(a), text(b), platform::Os::Windows);
#else
    return paths::same_file(a, b);
#endif
}

// The list file's path relative to `folder`, '/' between components, when it lies in it.
std::optional<fs::path::string_type> rel_inside(const fs::path &folder, const fs::path &file)
{
    // Climbs from the file's folder towards the root, collecting names until it meets `folder`,
    // then joins them in reverse. For folder "/d" and file "/d/a/b.txt" it collects "b.txt", then
    // "a", and returns "a/b.txt". The result has the form of the walk's `rel`, so the two can be
    // compared.
    if (folder.empty() || file.empty() || !file.has_filename())
        return std::nullopt;
    std::vector<fs::path::string_type> names{file.filename().native()};
    for (fs::path at = file.parent_path();; at = at.parent_path()) {
        if (same_folder(at, folder)) {
            fs::path::string_type rel;
            for (auto name = names.rbegin(); name != names.rend(); ++name) {
                if (!rel.empty())
                    rel += '/';
                rel += *name;
            }
            return rel;
        }
        // The top was reached without meeting the folder. The second test also ends the climb
        // where parent_path() returns the same path again, which would otherwise loop for ever.
        if (!at.has_relative_path() || at == at.parent_path())
            return std::nullopt;
        names.push_back(at.filename().native());
    }
}

} // namespace

// Replaces the characters that would break a line-based list: a line feed becomes the two
// characters "\n", and a backslash is doubled so that the result can be read back without doubt.
// unescape_name() is the inverse.
std::string escape_name(std::string_view name)
{
    std::string escaped;
    escaped.reserve(name.size() + 2);
    for (char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

// Accepts just the three escapes that escape_name() writes. A lone backslash at the end, or one
// before another character as in "a\tb", yields nothing, so the line is reported as unreadable
// rather than matched to a wrong name.
std::optional<std::string> unescape_name(std::string_view escaped)
{
    std::string name;
    name.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return std::nullopt;
        switch (escaped[i]) {
        case '\\':
            name += '\\';
            break;
        case 'n':
            name += '\n';
            break;
        case 'r':
            name += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return name;
}

std::optional<std::string> utf8_of(std::u16string_view text)
{
    const QStringView view(text.data(), qsizetype(text.size()));
    // Checked beforehand because the conversion would replace an unpaired surrogate by another
    // character, and the list would then name a file that does not exist.
    if (!view.isValidUtf16())
        return std::nullopt;
    return view.toUtf8().toStdString();
}

std::optional<std::u16string> utf16_of(std::string_view bytes)
{
    // Invalid bytes are refused here for the same reason as in utf8_of(): the conversion would
    // replace them silently.
    const QUtf8StringView view(bytes.data(), qsizetype(bytes.size()));
    if (!view.isValidUtf8())
        return std::nullopt;
    return view.toString().toStdU16String();
}

// Works in stages: walk, sort, publish the total size, hash, count. Files that fail at any stage
// stay in the result as lines marked with an error.
Hashes hash_folder(const fs::path &root, const task::Control *control, platform::Os os)
{
    struct Found
    {
        fs::path path;
        fs::path::string_type rel;
        std::uint64_t size = 0;
        bool error = false;
    };
    std::vector<Found> found;
    const tree::Unlisted unlisted = tree::walk_tree(
        root,
        [&found](const tree::WalkEntry &entry) {
            // An entry whose status could not be read is kept with size 0 so that it is reported.
            // A readable entry that is no regular file, such as a pipe, is left out altogether.
            if (entry.error)
                found.push_back({entry.path(), entry.rel, 0, true});
            else if (entry.regular)
                found.push_back({entry.path(), entry.rel, entry.size, false});
        },
        tree::native_walk(), control);
    // Sort keys are computed once per file and sorted with the index into `found`, so the
    // comparisons neither recompute keys nor move the larger records.
    std::vector<std::pair<platform::NativeString, std::size_t>> order;
    order.reserve(found.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        order.emplace_back(paths::order_key(fs::path(found[i].rel), os), i);
        total += found[i].size;
    }
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        // Entries whose keys compare equal in both directions fall back on their index, that is,
        // the order of the walk, so the sort never leaves two entries undecided.
        return paths::order_less(a.first, b.first) ||
               (!paths::order_less(b.first, a.first) && a.second < b.second);
    });
    if (control)
        control->set_total_bytes(total);

    Hashes hashes;
    // An empty `rel` would show as nothing, so the full path stands in for it.
    for (const tree::UnlistedFolder &folder : unlisted)
        hashes.unlisted.push_back(folder.rel.empty() ? folder.path : fs::path(folder.rel));
    // Sized before the threads start: each then writes to its own line, and the vector is not
    // reallocated under them.
    hashes.lines.resize(found.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Found &file = found[order[i].second];
        Line &line = hashes.lines[i];
        line.rel = file.rel;
        line.error = file.error;
    }
    // One digester per thread, each reused across its files.
    std::vector<std::unique_ptr<digest::Sha256>> digesters;
    for (int t = 0; t < THREADS; ++t)
        digesters.push_back(std::make_unique<digest::Sha256>());
    // `i` is the position in sorted order, and order[i].second leads back to the path found by the
    // walk. `thread` picks a digester that no other thread uses.
    run_shared(order.size(), [&](std::size_t i, int thread) {
        Line &line = hashes.lines[i];
        if (line.error)
            return;
        try {
            line.sha256 =
                digesters[std::size_t(thread)]->file(found[order[i].second].path, control);
        } catch (const std::system_error &) {
            // Typically a file removed or locked since the walk. Its line keeps an empty digest,
            // and the file is still counted as processed below.
            line.error = true;
        }
        if (control)
            control->add_files(1);
    });
    for (const Line &line : hashes.lines) {
        (line.error ? hashes.errors : hashes.files)++;
        // Such a file was hashed and counts among the files, but sums_file() leaves it out, so it
        // is counted apart for incomplete_text().
        if (!line.error && !list_bytes(line.rel))
            ++hashes.unwritable;
    }
    return hashes;
}

QString hashes_summary(const Hashes &hashes)
{
    return QStringLiteral("%1 fichier(s) — %2 erreur(s) de lecture")
        .arg(hashes.files)
        .arg(hashes.errors);
}

QString hashes_text(const Hashes &hashes)
{
    // Digests and read errors come first in sorted order, then the folders that could not be
    // listed, a blank line, the names that cannot be written, and the summary.
    QStringList lines;
    QStringList unwritable;
    for (const Line &line : hashes.lines) {
        const QString shown = shown::name(fs::path(line.rel));
        if (line.error) {
            lines << QStringLiteral("erreur de lecture : %1").arg(shown);
            continue;
        }
        lines << QStringLiteral("%1  %2").arg(QString::fromLatin1(line.sha256), shown);
        // The count is tested first, so the names are not converted a second time in the usual
        // case where it is zero.
        if (hashes.unwritable && !list_bytes(line.rel))
            unwritable << QStringLiteral("nom impossible à écrire dans la liste : %1").arg(shown);
    }
    for (const fs::path &folder : hashes.unlisted)
        lines << QStringLiteral("dossier illisible : %1").arg(shown::name(folder));
    if (!lines.isEmpty())
        lines << QString();
    lines << unwritable << hashes_summary(hashes);
    if (const QString incomplete = incomplete_text(hashes); !incomplete.isEmpty())
        lines << incomplete;
    return lines.join(u'\n');
}

// Empty when nothing is missing, which hashes_text() relies on to add no line. Read errors are not
// mentioned here, as hashes_summary() already counts them.
QString incomplete_text(const Hashes &hashes)
{
    QStringList missing;
    if (!hashes.unlisted.empty())
        missing << QStringLiteral("%1 dossier(s) illisible(s)").arg(hashes.unlisted.size());
    if (hashes.unwritable)
        missing << QStringLiteral("%1 nom(s) impossible(s) à écrire").arg(hashes.unwritable);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("Liste incomplète : %1.").arg(missing.join(QStringLiteral(", ")));
}

QByteArray sums_file(const Hashes &hashes, const fs::path &folder, const fs::path &list)
{
    // The list may be saved inside the folder it describes. Writing it would change its own
    // digest, so its line is left out.
    const auto left_out = rel_inside(folder, list);
    QByteArray result;
    for (const Line &line : hashes.lines) {
        if (line.error || (left_out && same_rel(line.rel, *left_out)))
            continue;
        const auto bytes = list_bytes(line.rel);
        if (!bytes)
            continue;
        // The parser removes this "./" again, so names read back equal the relative paths written
        // here.
        const std::string name = "./" + *bytes;
        // A leading backslash tells the reader that the name is escaped, as the GNU tools do. The
        // name `a\b` gives a line starting with a backslash, then the digest, two spaces and
        // `./a\\b`; names without special characters are written as they are.
        if (name.find_first_of("\\\n\r") != std::string::npos) {
            result += '\\';
            result += QByteArray::fromStdString(line.sha256 + "  " + escape_name(name));
        } else {
            result += QByteArray::fromStdString(line.sha256 + "  " + name);
        }
        result += '\n';
    }
    return result;
}

// Writes lower-case digits whatever case the list used, so that verify_list() can compare plain
// strings: the byte 0xAF gives "af". An MD5 entry uses only the first 16 bytes of `expected`.
std::string Checked::expected_hex() const
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < (md5 ? 16u : 32u); ++i) {
        hex += DIGITS[expected[i] >> 4];
        hex += DIGITS[expected[i] & 0xF];
    }
    return hex;
}

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 32 or 64 hexadecimal digits, into the entry's digest.
bool read_digest(std::string_view text, Checked &entry)
{
    // The length is settled first, which also makes text[i + 1] valid for every even `i`. When a
    // bad digit is met, `expected` may already be partly filled, so the entry must not be used
    // after a false result.
    if (text.size() != 64 && text.size() != 32)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        entry.expected[i / 2] = static_cast<unsigned char>(high * 16 + low);
    }
    entry.md5 = text.size() == 32;
    return true;
}

// "{digest}  {name}" or "{digest} *{name}", the form of the GNU tools.
bool read_gnu_line(std::string_view line, Checked &entry, std::string_view &name)
{
    // The digest ends at the first space and the name must hold at least one character. For
    // SHA-256 the space is at 64, the name starts at 66 and the line has at least 67 bytes. Later
    // spaces belong to the name.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 3 ||
        (line[space + 1] != ' ' && line[space + 1] != '*') ||
        !read_digest(line.substr(0, space), entry))
        return false;
    name = line.substr(space + 2);
    return true;
}

// "{SHA256|MD5} ({name}) = {digest}", the form of the BSD tools; the name runs to the last
// ") = ", and the digest has the length of the algorithm the line names.
bool read_bsd_line(std::string_view line, Checked &entry, std::string_view &name)
{
    std::size_t open = 0;
    bool md5 = false;
    if (line.starts_with("SHA256 (")) {
        open = 8;
    } else if (line.starts_with("MD5 (")) {
        open = 5;
        md5 = true;
    } else {
        return false;
    }
    // Searching from the end keeps a name that itself contains ") = " whole. In "MD5 (a) = ..."
    // the name starts at 5, `close` is 6 and the digest starts at 10; `close <= open` rejects an
    // empty name.
    const std::size_t close = line.rfind(") = ");
    if (close == std::string_view::npos || close <= open ||
        !read_digest(line.substr(close + 4), entry) || entry.md5 != md5)
        return false;
    name = line.substr(open, close - open);
    return true;
}

bool blank(std::string_view line)
{
    return line.find_first_not_of(" \t\v\f\r") == std::string_view::npos;
}

// The first `count` characters of a line: a byte that continues a UTF-8 sequence goes with the
// character before it, any other byte starts one.
std::string_view first_characters(std::string_view line, std::size_t count)
{
    // Cuts only where a new character starts. With count 1, "éa" is two bytes for "é" and one for
    // "a": the cut falls at index 2, so the "é" is not split.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && seen++ == count)
            return line.substr(0, i);
    return line;
}

// The longest line kept whole: a longer one is no entry of a list (a name holds at most a few
// thousand bytes), and only its start is kept, to be shown.
constexpr std::size_t LONGEST_LINE = 1 << 20;

// Reads a list's lines one at a time, as its blocks come.
class ListReader
{
public:
    // Keeps a reference to `result`, which must outlive the reader. Blocks go to feed() in file
    // order, followed by one call of finish().
    ListReader(Verification &result, platform::Os os) : result_(result), os_(os) {}

    // Blocks may end anywhere, even inside a line. A line lying wholly in one block is parsed in
    // place without a copy; one that crosses a border is gathered in `carry_` until its line feed
    // comes.
    void feed(const char *data, std::size_t size)
    {
        std::string_view block(data, size);
        while (!block.empty()) {
            if (carry_.empty()) {
                // Empty lines, which pad some lists by the thousand, are counted at once.
                std::size_t empty = 0;
                while (empty < block.size() && block.data()[empty] == '\n')
                    ++empty;
                // These lines bypass line(), so what it would do for them is done here: the
                // numbering moves on, and a blank line ends the header of a signed list.
                if (empty > 0) {
                    number_ += empty;
                    if (armour_ == Armour::Header)
                        armour_ = Armour::None;
                    block.remove_prefix(empty);
                    continue;
                }
            }
            const std::size_t end = block.find('\n');
            if (end == std::string_view::npos) {
                keep(block);
                return;
            }
            if (carry_.empty()) {
                line(block.substr(0, end), end > LONGEST_LINE);
            } else {
                keep(block.substr(0, end));
                line(carry_, cut_);
                carry_.clear();
                cut_ = false;
            }
            block.remove_prefix(end + 1);
        }
    }

    void finish()
    {
        // The last line may have no line feed and is then still waiting in `carry_`. The file
        // counts as a list as soon as one entry was read.
        if (!carry_.empty())
            line(carry_, cut_);
        carry_.clear();
        result_.recognised = !result_.entries.empty();
    }

private:
    void keep(std::string_view part)
    {
        // `carry_` never exceeds LONGEST_LINE, so the subtraction cannot wrap. With room for 6
        // bytes and a part of 10, 6 are kept and `cut_` is set, and it stays set until the line
        // ends.
        const std::size_t room = LONGEST_LINE - carry_.size();
        cut_ = cut_ || part.size() > room;
        carry_.append(part.substr(0, std::min(room, part.size())));
    }

    // One line, without its line feed; `cut` when it was longer than LONGEST_LINE.
    void line(std::string_view text, bool cut)
    {
        // Counted before anything can return, so that the number reported for an unreadable line
        // is its place in the file, skipped lines included.
        ++number_;
        // A UTF-8 byte order mark would otherwise be taken for part of the first digest.
        if (number_ == 1 && text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        if (skipped(text))
            return;
        Checked entry;
        std::string_view name;
        const bool escaped = text.starts_with('\\');
        const std::string_view body = text.substr(escaped ? 1 : 0);
        std::optional<std::string> bytes;
        // A cut line has lost its end, so it is not even tried. The two forms cannot be confused:
        // in "MD5 (a) = ..." the character after the first space is "(", which the GNU form
        // refuses.
        if (!cut && (read_gnu_line(body, entry, name) || read_bsd_line(body, entry, name)))
            bytes = escaped ? unescape_name(name) : std::string(name);
        if (!bytes) {
            // Only the first lines are kept with their text, at most 80 characters each, while all
            // are counted; this bounds the memory and the report for a file that is no list at
            // all.
            if (result_.unreadable.size() < UNREADABLE_NAMED)
                result_.unreadable.push_back({number_, std::string(first_characters(text, 80))});
            ++result_.unreadable_lines;
            return;
        }
        if (bytes->starts_with("./") && bytes->size() > 2)
            bytes->erase(0, 2);
        entry.name = std::move(*bytes);
        // Missing is only a starting value here; verify_list() replaces it once it has looked for
        // the file. Outside is final.
        entry.state = outside(entry.name, os_) ? State::Outside : State::Missing;
        result_.entries.push_back(std::move(entry));
    }

    // Blank lines, comments, and the armour of a clear-signed list: its header, from
    // "-----BEGIN PGP SIGNED MESSAGE-----" to the first blank line, and its signature.
    bool skipped(std::string_view text)
    {
        // Has a state that moves with each line, so it must see every line once and in order.
        // Inside the armour all lines are dropped, including those that would read as entries.
        switch (armour_) {
        case Armour::Header:
            if (blank(text))
                armour_ = Armour::None;
            return true;
        case Armour::Signature:
            if (text == "-----END PGP SIGNATURE-----")
                armour_ = Armour::None;
            return true;
        case Armour::None:
            break;
        }
        if (text == "-----BEGIN PGP SIGNED MESSAGE-----") {
            result_.signed_list = true;
            armour_ = Armour::Header;
            return true;
        }
        // Looked for only after a signed header, so in an unsigned list this marker is reported as
        // unreadable instead of hiding the lines after it.
        if (result_.signed_list && text == "-----BEGIN PGP SIGNATURE-----") {
            armour_ = Armour::Signature;
            return true;
        }
        return blank(text) || text.starts_with('#');
    }

    enum class Armour { None, Header, Signature };

    Verification &result_;
    platform::Os os_;
    std::string carry_; // the start of a line that the next block ends
    bool cut_ = false;  // the line is longer than LONGEST_LINE
    std::uint64_t number_ = 0;
    Armour armour_ = Armour::None;
};

// Whether a name goes through a symbolic link to a folder on its way: the walk never enters
// one, so no list of the program's names a file beyond one. `last` keeps the answer for the
// folder asked last, which the next names in the list mostly share.
bool through_link(const fs::path &folder, const fs::path &rel, std::pair<fs::path, bool> &last)
{
    // Tests each folder on the way: for "a/b/c.txt" it looks at "a", then "a/b", and stops at the
    // first link. The last component is not tested, so a link to a file is still followed.
    const fs::path parent = rel.parent_path();
    if (parent.empty())
        return false;
    if (last.first == parent)
        return last.second;
    bool linked = false;
    fs::path at = folder;
    for (const fs::path &part : parent) {
        at /= part;
        if (paths::is_link(at)) {
            linked = true;
            break;
        }
    }
    last = {parent, linked};
    return linked;
}

} // namespace

// Only reads the text: no named file is opened, entries stay Missing or Outside, and the counts by
// state are left untouched.
Verification parse_list(const QByteArray &content, platform::Os os)
{
    Verification result;
    ListReader reader(result, os);
    reader.feed(content.constData(), std::size_t(content.size()));
    reader.finish();
    return result;
}

Verification verify_list(const fs::path &list, const task::Control *control, platform::Os os)
{
    // Read through the block reader rather than a QFile: no Qt object is made on the worker's
    // thread. Each block's lines are read before the next block, and the stop asked for
    // between blocks.
    Verification result;
    {
        ListReader reader(result, os);
        std::vector<char> block(1 << 16);
        try {
            blocks::for_each_block(
                list, block,
                [&reader](const char *data, std::size_t size) { reader.feed(data, size); },
                control);
            reader.finish();
        } catch (const std::system_error &) {
            // Drops the entries read before the failure, so that a list read halfway does not pass
            // for a complete one.
            result = Verification();
        }
    }
    const fs::path folder = list.parent_path();
    // One buffer and one remembered folder per thread, chosen by thread number, so neither needs a
    // lock. A buffer gets its memory when its thread first hashes a file.
    std::vector<std::vector<char>> buffers(THREADS);
    std::vector<std::pair<fs::path, bool>> last_folders(THREADS);
    run_shared(result.entries.size(), [&](std::size_t i, int thread) {
        if (control) {
            // Asked for every entry, because entries outside or missing read no blocks and a long
            // run of them would otherwise not notice a stop.
            control->check();
            control->add_files(1);
        }
        Checked &entry = result.entries[i];
        if (entry.state == State::Outside)
            return;
        const auto rel = name_path(entry.name);
        if (!rel) {
            entry.state = State::Missing;
            return;
        }
        if (through_link(folder, *rel, last_folders[std::size_t(thread)])) {
            entry.state = State::Outside;
            return;
        }
        const fs::path target = folder / *rel;
        if (!paths::exists(target)) {
            entry.state = State::Missing;
            return;
        }
        std::vector<char> &buffer = buffers[std::size_t(thread)];
        buffer.resize(1 << 20);
        const auto digest = digest_file(target, entry.md5, buffer, control);
        // A file that exists but cannot be read gives no digest and is counted as different.
        entry.state = digest && *digest == entry.expected_hex() ? State::Correct : State::Different;
    });
    for (const Checked &entry : result.entries) {
        switch (entry.state) {
        case State::Correct:
            ++result.correct;
            break;
        case State::Different:
            ++result.different;
            break;
        case State::Missing:
            ++result.missing;
            break;
        case State::Outside:
            ++result.outside;
            break;
        }
    }
    return result;
}

QString verification_summary(const Verification &v)
{
    QString summary = QStringLiteral("%1 correct(s), %2 différent(s), %3 manquant(s)")
                          .arg(v.correct)
                          .arg(v.different)
                          .arg(v.missing);
    // These parts appear only when there is something to report; the first three counts are shown
    // even at zero.
    if (v.outside)
        summary += QStringLiteral(", %1 ignoré(s) (hors du dossier)").arg(v.outside);
    if (v.unreadable_lines)
        summary += QStringLiteral(", %1 ligne(s) illisible(s)").arg(v.unreadable_lines);
    return summary;
}

QString verification_text(const Verification &v)
{
    // Problems come first and correct files last, so that failures are not buried in a long list.
    // Each call of `add` goes through all entries and keeps the order of the list.
    QStringList lines;
    const auto add = [&](State state, const QString &form) {
        for (const Checked &entry : v.entries)
            if (entry.state == state)
                lines << form.arg(shown::name(std::string_view(entry.name)));
    };
    add(State::Different, QStringLiteral("✘ %1"));
    add(State::Missing, QStringLiteral("manquant : %1"));
    add(State::Outside, QStringLiteral("ignoré (hors du dossier) : %1"));
    for (const UnreadableLine &line : v.unreadable)
        lines << QStringLiteral("ligne %1 illisible : %2")
                     .arg(line.number)
                     .arg(shown::name(std::string_view(line.text)));
    // The lines that were counted but not kept: with 5 unreadable and 3 named, it reports 2 more.
    // The test also keeps the unsigned subtraction from wrapping.
    if (v.unreadable_lines > v.unreadable.size())
        lines << QStringLiteral("… et %1 autre(s) ligne(s) illisible(s)")
                     .arg(v.unreadable_lines - v.unreadable.size());
    add(State::Correct, QStringLiteral("✔ %1"));
    if (!lines.isEmpty())
        lines << QString();
    lines << verification_summary(v);
    return lines.join(u'\n');
}

} // namespace folder_hash
