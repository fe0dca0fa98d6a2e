/*
 * Hashes a whole folder into a sorted checksum list, and checks an existing list against the files
 * it names. hash_folder() walks the tree, fixes the order of the lines and has several threads
 * fill them in; hashes_text() and sums_file() then turn them into text. verify_list() reads a
 * list, gets its entries from parse_list() and settles their states through the same run_shared().
 * The vector the threads fill has its final size beforehand and each job writes only its own item,
 * so the results need no lock.
 */
#include "tools/security/folder_hash.h"

#include "common/block_reader.h"
#include "common/digest.h"
#include "common/path_order.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "common/tree_walk.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace folder_hash {

namespace {

// Windows paths are converted to UTF-8; elsewhere the bytes pass unchanged, so even a name that is
// not valid UTF-8 reaches the saved list intact.
std::string bytes_of(const fs::path::string_type &native)
{
#ifdef _WIN32
    const auto utf8 = fs::path(native).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return native;
#endif
}

// For showing only: bytes that are not valid UTF-8 become replacement characters and cannot be
// turned back.
QString display_of(const std::string &bytes)
{
    return QString::fromUtf8(bytes);
}

// Runs `job(i, thread)` for every i below `count` on THREADS threads, the calling one (thread 0)
// included. The first exception stops the others after their current item and is thrown again
// here.
void run_shared(std::size_t count, const std::function<void(std::size_t, int)> &job)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto run = [&](int thread) {
        try {
            // The atomic increment gives each index to one thread only. An index drawn after a
            // failure is dropped without running its job.
            for (std::size_t i = next++; i < count && !failed; i = next++)
                job(i, thread);
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    // Starts no more threads than there are items: with 2 items at most one helper joins the
    // calling thread, with 0 or 1 none does.
    for (int t = 1; t < THREADS && std::size_t(t) < count; ++t)
        helpers.emplace_back(run, t);
    run(0);
    // The helpers refer to this function's local variables, and destroying a std::thread that was
    // not joined ends the program, so all are joined before the exception is thrown again.
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// A file's digest of the given kind, from one read; nothing when it cannot be read.
std::optional<std::string> digest_file(const fs::path &file, bool md5, std::vector<char> &buffer,
                                       const task::Control *control)
{
    digest::Digest digest(md5 ? digest::Algorithm::Md5 : digest::Algorithm::Sha256);
    digest.start();
    try {
        blocks::for_each_block(
            file, buffer,
            [&digest](const char *data, std::size_t size) { digest.update(data, size); }, control);
    } catch (const std::system_error &) {
        // Only a std::system_error means an unreadable file. Another exception passes through, and
        // run_shared() throws it again in the calling thread.
        return std::nullopt;
    }
    return digest.finish();
}

// Undoes the escapes sums_file() writes: a backslash and n give a line break, a backslash before
// another character gives that character, and a backslash at the very end is kept. Pairs are read
// from left to right, so two backslashes followed by n give one backslash and an n, not a line
// break.
std::string unescape(const std::string &name)
{
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            ++i;
            result += name[i] == 'n' ? '\n' : name[i];
        } else {
            result += name[i];
        }
    }
    return result;
}

// A name that is absolute or climbs out of the list's folder.
bool outside(const std::string &name, platform::Os os)
{
    if (name.empty() || name.front() == '/')
        return true;
    // On Windows a leading backslash or a drive such as "C:" also leads elsewhere; on other
    // systems these are ordinary characters in a name.
    if (os == platform::Os::Windows &&
        (name.front() == '\\' || (name.size() > 1 && name[1] == ':')))
        return true;
    std::string part;
    // Runs one step past the end, so the last part is tested like the others and "a/.." is caught.
    // Only a part that is exactly ".." counts: "a..b" passes, while "a/../b" is refused even
    // though it would end up inside the folder.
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

} // namespace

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
    // An entry the walk could not read is kept with its error flag, so it appears in the result
    // instead of vanishing. Anything else that is not a regular file is left out.
    const tree::Unlisted unlisted = tree::walk_tree(
        root,
        [&found](const tree::WalkEntry &entry) {
            if (entry.error)
                found.push_back({entry.path(), entry.rel, 0, true});
            else if (entry.regular)
                found.push_back({entry.path(), entry.rel, entry.size, false});
        },
        tree::native_walk(), control);
    // Each sort key is computed once and paired with its index in `found`, which itself stays in
    // the walk's order.
    std::vector<std::pair<platform::NativeString, std::size_t>> order;
    order.reserve(found.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        order.emplace_back(paths::order_key(fs::path(found[i].rel), os), i);
        total += found[i].size;
    }
    // std::sort() is not stable, so names with equal keys fall back on their index and keep the
    // order of the walk.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return paths::order_less(a.first, b.first) ||
               (!paths::order_less(b.first, a.first) && a.second < b.second);
    });
    if (control)
        control->set_total_bytes(total);

    Hashes hashes;
    // An empty relative path would show nothing, so the full path stands in for it.
    for (const tree::UnlistedFolder &folder : unlisted)
        hashes.unlisted.push_back(folder.rel.empty() ? folder.path : fs::path(folder.rel));
    // Sized before the threads start: they hold references to the lines, which a growing vector
    // would invalidate.
    hashes.lines.resize(found.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Found &file = found[order[i].second];
        Line &line = hashes.lines[i];
        line.rel = bytes_of(file.rel);
        line.path = display_of(line.rel);
        line.error = file.error;
    }
    // One digester per thread, each reused across its files.
    std::vector<std::unique_ptr<digest::Sha256>> digesters;
    for (int t = 0; t < THREADS; ++t)
        digesters.push_back(std::make_unique<digest::Sha256>());
    run_shared(order.size(), [&](std::size_t i, int thread) {
        Line &line = hashes.lines[i];
        if (line.error)
            return;
        try {
            line.sha256 =
                digesters[std::size_t(thread)]->file(found[order[i].second].path, control);
        } catch (const std::system_error &) {
            line.error = true;
        }
        // A file whose reading failed just now is counted too; one the walk had already marked
        // returned earlier and is not.
        if (control)
            control->add_files(1);
    });
    // Done once run_shared() has joined its threads, so plain counters are enough.
    for (const Line &line : hashes.lines)
        (line.error ? hashes.errors : hashes.files)++;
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
    QStringList lines;
    for (const Line &line : hashes.lines)
        lines << (line.error
                      ? QStringLiteral("erreur de lecture : %1").arg(line.path)
                      : QStringLiteral("%1  %2").arg(QString::fromLatin1(line.sha256), line.path));
    for (const fs::path &folder : hashes.unlisted)
        lines << QStringLiteral("dossier illisible : %1").arg(shown::name(folder));
    // The blank line sets the summary apart, and is left out when nothing stands above it.
    if (!lines.isEmpty())
        lines << QString();
    lines << hashes_summary(hashes);
    if (const QString incomplete = incomplete_text(hashes); !incomplete.isEmpty())
        lines << incomplete;
    return lines.join(u'\n');
}

QString incomplete_text(const Hashes &hashes)
{
    if (hashes.unlisted.empty())
        return {};
    return QStringLiteral("Liste incomplète : %1 dossier(s) illisible(s).")
        .arg(hashes.unlisted.size());
}

// Unreadable files get no line, so the saved list can name fewer files than hashes_text() shows.
QByteArray sums_file(const Hashes &hashes)
{
    QByteArray result;
    for (const Line &line : hashes.lines) {
        if (line.error)
            continue;
        std::string name = "./" + line.rel;
        // A line break in a name would split the line, so it is written as a backslash and n.
        // Backslashes are then doubled as well, and one more at the start of the line tells the
        // reader to undo both. For a name holding a single backslash, the line starts with a
        // backslash and the name shows two.
        const bool escaped = name.find_first_of("\n\\") != std::string::npos;
        if (escaped) {
            std::string plain;
            for (char c : name)
                plain += c == '\n'   ? std::string("\\n")
                         : c == '\\' ? std::string("\\\\")
                                     : std::string(1, c);
            name = plain;
            result += '\\';
        }
        result += QByteArray::fromStdString(line.sha256);
        result += "  ";
        result += QByteArray::fromStdString(name);
        result += '\n';
    }
    return result;
}

namespace {

// Both lengths pass, since a GNU line names no algorithm; verify_list() later tells MD5 from
// SHA-256 by the length.
bool is_digest_text(QStringView text)
{
    if (text.size() != 64 && text.size() != 32)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// "{digest}  {name}" or "{digest} *{name}", the form of the GNU tools.
bool read_gnu_line(QStringView line, QString &digest, QString &name)
{
    // The first space ends the digest and the name starts two characters after it. Asking for
    // `space + 3` characters requires a name of at least one: with 64 digits the line must have
    // 67.
    const qsizetype space = line.indexOf(u' ');
    if (space < 0 || !is_digest_text(line.first(space)) || line.size() < space + 3 ||
        (line[space + 1] != u' ' && line[space + 1] != u'*'))
        return false;
    digest = line.first(space).toString();
    name = line.sliced(space + 2).toString();
    return true;
}

// "{SHA256|MD5} ({name}) = {digest}", the form of the BSD tools; the name runs to the last
// ") = ". `md5` tells which algorithm the line names.
bool read_bsd_line(QStringView line, QString &digest, QString &name, bool &md5)
{
    // `open` is the length of the label, and so the place where the name starts.
    qsizetype open = 0;
    if (line.startsWith(u"SHA256 (")) {
        open = 8;
        md5 = false;
    } else if (line.startsWith(u"MD5 (")) {
        open = 5;
        md5 = true;
    } else {
        return false;
    }
    const qsizetype close = line.lastIndexOf(u") = ");
    // `close` equal to `open` would mean an empty name. The 4 skips ") = ", and all that follows
    // must be the digest, with no trailing text.
    if (close <= open || !is_digest_text(line.sliced(close + 4)))
        return false;
    digest = line.sliced(close + 4).toString();
    name = line.sliced(open, close - open).toString();
    return true;
}

} // namespace

// The lines are read by hand rather than through regular expressions: this runs on a worker's
// thread, where a regular expression's per-thread matching stack would be one more thing for
// Qt to adopt and tear down with the thread.
Verification parse_list(const QByteArray &content, platform::Os os)
{
    Verification result;
    for (QByteArray raw : content.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty())
            continue;
        // Names are matched as text; a name that is not UTF-8 keeps its bytes through `name`.
        const QString text = QString::fromUtf8(raw);
        // A leading backslash marks a name with escaped characters.
        const bool escaped = text.startsWith(u'\\');
        const QStringView line = QStringView(text).sliced(escaped ? 1 : 0);
        Checked entry;
        QString name;
        QString digest;
        bool md5 = false;
        // A BSD line names its algorithm, whose digest length it must have.
        const bool readable =
            read_gnu_line(line, digest, name) ||
            (read_bsd_line(line, digest, name, md5) && digest.size() == (md5 ? 32 : 64));
        if (!readable) {
            // Blank lines were passed over above; every other line that fits neither form is
            // counted, so the summary can report it.
            ++result.unreadable_lines;
            continue;
        }
        entry.expected = digest.toLower().toStdString();
        entry.name = name.toStdString();
        // Escapes are undone first, so that the "./" removal and the outside() test see the real
        // name.
        if (escaped)
            entry.name = unescape(entry.name);
        // A name that is just "./" is kept as it is, since removing the prefix would leave it
        // empty.
        if (entry.name.rfind("./", 0) == 0 && entry.name.size() > 2)
            entry.name.erase(0, 2);
        entry.path = QString::fromStdString(entry.name);
        // Missing is provisional here: verify_list() sets the state again once it has looked for
        // the file. Outside is final.
        entry.state = outside(entry.name, os) ? State::Outside : State::Missing;
        result.entries.push_back(std::move(entry));
    }
    result.recognised = !result.entries.empty();
    return result;
}

Verification verify_list(const fs::path &list, const task::Control *control, platform::Os os)
{
    // Read through the block reader rather than a QFile: no Qt object is made on the worker's
    // thread. A checksum list is small; anything larger than 64 MiB is not one.
    QByteArray content;
    std::error_code size_error;
    // A failed size query or a file that is too large leaves `content` empty, which parse_list()
    // reports as an unrecognised list.
    if (paths::file_size(list, size_error) <= 64 * 1024 * 1024 && !size_error) {
        std::vector<char> block(1 << 16);
        try {
            blocks::for_each_block(
                list, block,
                [&content](const char *data, std::size_t size) {
                    content.append(data, qsizetype(size));
                },
                control);
        } catch (const std::system_error &) {
            // What was read before the error is thrown away; otherwise the first part of a list
            // could pass for the whole of it.
            content.clear();
        }
    }
    Verification result = parse_list(content, os);
    const fs::path folder = list.parent_path();
    std::vector<std::vector<char>> buffers(THREADS);
    run_shared(result.entries.size(), [&](std::size_t i, int thread) {
        Checked &entry = result.entries[i];
        if (entry.state == State::Outside)
            return;
        // Names are resolved against the list's own folder, not the current directory. Outside
        // entries have already returned, so their files are never opened.
        const fs::path target = folder / fs::u8path(entry.name);
        if (!paths::exists(target)) {
            entry.state = State::Missing;
            return;
        }
        std::vector<char> &buffer = buffers[std::size_t(thread)];
        // Each thread has its own buffer of 1 MiB, allocated when it reaches its first existing
        // file and used again for the next ones.
        buffer.resize(1 << 20);
        const auto digest = digest_file(target, entry.expected.size() == 32, buffer, control);
        // A file that exists but cannot be read has no digest and counts as Different, not
        // Missing.
        entry.state = digest && *digest == entry.expected ? State::Correct : State::Different;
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
    // These two parts appear only when their count is not zero, whereas the first three figures
    // are always given.
    if (v.outside)
        summary += QStringLiteral(", %1 ignoré(s) (hors du dossier)").arg(v.outside);
    if (v.unreadable_lines)
        summary += QStringLiteral(", %1 ligne(s) illisible(s)").arg(v.unreadable_lines);
    return summary;
}

QString verification_text(const Verification &v)
{
    QStringList lines;
    const std::pair<State, QString> groups[] = {
        {State::Different, QStringLiteral("✘ %1")},
        {State::Missing, QStringLiteral("manquant : %1")},
        {State::Outside, QStringLiteral("ignoré (hors du dossier) : %1")},
        {State::Correct, QStringLiteral("✔ %1")},
    };
    // One pass over the entries for each state puts the troubles first and the correct files last,
    // while entries of the same state keep the order of the list.
    for (const auto &[state, form] : groups)
        for (const Checked &entry : v.entries)
            if (entry.state == state)
                lines << form.arg(entry.path);
    if (!lines.isEmpty())
        lines << QString();
    lines << verification_summary(v);
    return lines.join(u'\n');
}

} // namespace folder_hash
