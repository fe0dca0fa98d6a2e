/*
 * Finds the files under a folder that reach a size, sorts them and writes them as text lines. Both
 * searches walk with two threads and count errors in an atomic: one collects paths under a mutex,
 * the other feeds every entry to a SizeTreeBuilder and picks nodes afterwards by their listed
 * size. The threads find files in no fixed order, so both searches end in the same sort by size
 * and path, which makes the result repeatable.
 */
#include "tools/files/space/large_files.h"

#include "common/path_order.h"
#include "common/paths.h"
#include "common/shown_name.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <mutex>

namespace fs = std::filesystem;

namespace files {

namespace {

// Size descending, then the path descending: keys are made only for the items that share a
// size, where the path decides.
template <typename Item, typename SizeOf, typename PathOf>
void sort_by_size_and_path(std::vector<Item> &items, platform::Os os, SizeOf size_of,
                           PathOf path_of)
{
    std::sort(items.begin(), items.end(),
              [&](const Item &x, const Item &y) { return size_of(x) > size_of(y); });
    // Each turn handles one stretch of equal sizes. With sizes 9, 5, 5, 2 only the two fives get
    // keys; the others are already in place.
    for (auto first = items.begin(); first != items.end();) {
        auto last = first + 1;
        while (last != items.end() && size_of(*last) == size_of(*first))
            ++last;
        if (last - first > 1) {
            std::vector<std::pair<platform::NativeString, Item>> keyed;
            keyed.reserve(std::size_t(last - first));
            // std::move is only a cast, so the key is made from the item before the new pair takes
            // its content.
            for (auto it = first; it != last; ++it)
                keyed.emplace_back(paths::order_key(path_of(*it), os), std::move(*it));
            // The arguments are swapped to get the descending order.
            std::sort(keyed.begin(), keyed.end(), [](const auto &x, const auto &y) {
                return paths::order_less(y.first, x.first);
            });
            for (auto it = first; auto &entry : keyed)
                *it++ = std::move(entry.second);
        }
        first = last;
    }
}

constexpr int WALK_THREADS = 2;

} // namespace

std::uint64_t threshold_bytes(std::int64_t mebibytes)
{
    if (mebibytes <= 0)
        return 0;
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    // The limit is 2^44 - 1 mebibytes: that number still multiplies without wrapping, and the next
    // one returns the maximum. An ordinary 100 gives 104857600.
    if (std::uint64_t(mebibytes) > most / MEBIBYTE)
        return most;
    return std::uint64_t(mebibytes) * MEBIBYTE;
}

LargeFileSearch find_large_files(const fs::path &root, std::uint64_t minimum, platform::Os os,
                                 tree::WalkMethod method, const task::Control *control,
                                 SizeTreeBuilder *sizes)
{
    // One status read per file is the whole cost: two threads share the folders, and the
    // sort below makes the order in which they are found irrelevant.
    LargeFileSearch search;
    std::mutex found_mutex;
    std::atomic<std::uint64_t> errors{0};
    const tree::Unlisted unlisted = tree::walk_tree_shared(
        root,
        [&](const tree::WalkEntry &entry) {
            // Comes before the error and size tests, so the builder gets every entry and decides
            // itself what to keep. It needs no lock here because each thread writes to its own
            // part.
            if (sizes)
                sizes->add(entry);
            if (entry.error) {
                ++errors;
                return;
            }
            if (entry.size >= minimum) {
                // Copied, not moved: the copy's list of components is sized to fit, where a
                // joined path keeps room to spare, a fifth of what each kept file costs.
                const fs::path path = entry.path();
                LargeFile file{entry.size, path};
                // The path is joined and copied before the lock is taken, so the threads wait for
                // each other only during the push_back.
                std::lock_guard lock(found_mutex);
                search.found.push_back(std::move(file));
            }
        },
        WALK_THREADS, method, control);
    search.errors = errors;
    for (const tree::UnlistedFolder &folder : unlisted)
        search.unlisted.push_back(folder.path);
    sort_large_files(search.found, os);
    return search;
}

LargeFileTree find_large_file_tree(const fs::path &root, std::uint64_t minimum, platform::Os os,
                                   tree::WalkMethod method, const task::Control *control)
{
    // With true, files beyond a junction are kept too: they add nothing to their folder's size but
    // can still be listed by their own.
    SizeTreeBuilder builder(true);
    std::atomic<std::uint64_t> errors{0};
    const tree::Unlisted unlisted = tree::walk_tree_shared(
        root,
        [&](const tree::WalkEntry &entry) {
            builder.add(entry);
            if (entry.error)
                ++errors;
        },
        WALK_THREADS, method, control);
    LargeFileTree search;
    auto sizes = std::make_shared<SizeTree>(builder.finish(root));
    // Node 0 is the root, so the scan starts at 1. Folders and broken links have no listed size
    // and drop out even when the minimum is 0, whereas an empty file is then listed.
    for (std::uint32_t node = 1; node < sizes->count(); ++node)
        if (const auto size = sizes->listed_size(node); size && *size >= minimum)
            search.found.push_back(node);
    sort_large_files(*sizes, search.found, os);
    search.tree = std::move(sizes);
    search.errors = errors;
    for (const tree::UnlistedFolder &folder : unlisted)
        search.unlisted.push_back(folder.path);
    return search;
}

LargeFile large_file(const SizeTree &tree, std::uint32_t node)
{
    // A node without a listed size comes out with size 0 instead of failing.
    return {tree.listed_size(node).value_or(0), tree.path(node)};
}

void sort_large_files(std::vector<LargeFile> &files, platform::Os os)
{
    sort_by_size_and_path(
        files, os, [](const LargeFile &file) { return file.size; },
        [](const LargeFile &file) -> const fs::path & { return file.path; });
}

void sort_large_files(const SizeTree &tree, std::vector<std::uint32_t> &nodes, platform::Os os)
{
    // The listed sizes read once: a link's is looked up.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sized;
    sized.reserve(nodes.size());
    for (const std::uint32_t node : nodes)
        sized.emplace_back(tree.listed_size(node).value_or(0), node);
    sort_by_size_and_path(
        sized, os, [](const auto &item) { return item.first; },
        [&tree](const auto &item) { return tree.path(item.second); });
    for (std::size_t i = 0; i < sized.size(); ++i)
        nodes[i] = sized[i].second;
}

QString large_file_line(const LargeFile &file, platform::Os os)
{
    // to_chars: a full stop whatever the locale, and the nearest tenth of the exact value.
    char number[64];
    // The largest 64-bit size gives 17592186044416.0, which is 16 characters, so the buffer is
    // always long enough and the error code need not be read.
    const auto end =
        std::to_chars(number, number + sizeof number, double(file.size) / double(MEBIBYTE),
                      std::chars_format::fixed, 1)
            .ptr;
    const qsizetype digits = end - number;
    const QString path = shown::name(file.path);
    constexpr qsizetype SIZE_COLUMN = 10;
    constexpr QLatin1StringView UNIT(" Mo   ");
    // Made in one piece: a search lists thousands of lines.
    QString line;
    line.reserve(std::max(SIZE_COLUMN, digits) + UNIT.size() + path.size());
    // 157286400 bytes give "150.0", 5 characters, so 5 spaces go in front. A number of 10
    // characters or more gets none and pushes the path to the right.
    if (digits < SIZE_COLUMN)
        line.fill(u' ', SIZE_COLUMN - digits);
    line.append(QLatin1StringView(number, digits)).append(UNIT);
    const qsizetype path_start = line.size();
    line.append(path);
    if (os == platform::Os::Windows)
        std::replace(line.begin() + path_start, line.end(), u'/', u'\\');
    return line;
}

QStringList large_file_lines(const std::vector<LargeFile> &files, platform::Os os)
{
    QStringList lines;
    lines.reserve(qsizetype(files.size()));
    for (const LargeFile &file : files)
        lines.append(large_file_line(file, os));
    return lines;
}

QString large_files_status(std::size_t count, std::uint64_t errors)
{
    // arg() fills the lowest marker left, so the count must be passed before the errors.
    return QStringLiteral("%1 fichier(s) trouvé(s) — %2 erreur(s) d'accès").arg(count).arg(errors);
}

} // namespace files
