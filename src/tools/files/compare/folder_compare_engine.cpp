#include "tools/files/compare/folder_compare_engine.h"

#include "common/digest.h"
#include "common/paths.h"
#include "common/task_control.h"
#include "common/unicode_text.h"
#include "tools/files/compare/content_compare.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace fs = std::filesystem;

namespace folder_compare {

namespace {

using platform::NativeString;

// Lets the system back a large array with 2 MiB pages: where each first touch of a 4 KiB page
// costs a fault (dearly on virtual machines), the rows of 100,000 files would cost thousands.
void advise_large_pages(const void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t LARGE = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + LARGE - 1) & ~(LARGE - 1);
    const std::uintptr_t end = (start + bytes) & ~(LARGE - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

QString rel_text(const NativeString &rel)
{
#ifdef _WIN32
    return QString::fromStdWString(rel);
#else
    return QString::fromUtf8(rel.data(), qsizetype(rel.size()));
#endif
}

// The order of a side's files. The key of a relative path is its full lower-case form in
// UTF-8; an ASCII name (nearly all of them) is lowered while comparing instead of being copied,
// and only the other names get a key of their own.
class Order
{
public:
    explicit Order(const std::vector<ScannedFile> &files) : files_(files)
    {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (is_ascii(files[i].rel) && sizeof(NativeString::value_type) == 1)
                continue;
            if (key_of_.empty())
                key_of_.assign(files.size(), NO_KEY);
            key_of_[i] = std::uint32_t(keys_.size());
            keys_.push_back(sort_key(files[i].rel));
        }
    }

    // Ascending keys; equal keys (Docs/a.txt and docs/a.txt) by their native text, so the
    // order is always the same.
    std::vector<std::uint32_t> sorted() const
    {
        std::vector<std::uint32_t> order(files_.size());
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [this](std::uint32_t x, std::uint32_t y) {
            return compare(*this, x, *this, y) < 0;
        });
        return order;
    }

    static int compare(const Order &a, std::uint32_t x, const Order &b, std::uint32_t y)
    {
        const Key kx = a.key(x), ky = b.key(y);
        const std::size_t n = std::min(kx.size, ky.size);
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char cx = kx.at(i), cy = ky.at(i);
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
        if (kx.size != ky.size)
            return kx.size < ky.size ? -1 : 1;
        return a.files_[x].rel.compare(b.files_[y].rel);
    }

private:
    static constexpr std::uint32_t NO_KEY = ~std::uint32_t(0);

    struct Key
    {
        const char *bytes;
        std::size_t size;
        bool lower; // ASCII still to be lowered
        unsigned char at(std::size_t i) const
        {
            const auto c = static_cast<unsigned char>(bytes[i]);
            return lower && c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        }
    };

    static bool is_ascii(const NativeString &text)
    {
        for (const auto c : text)
            if (std::make_unsigned_t<NativeString::value_type>(c) >= 0x80)
                return false;
        return true;
    }

    Key key(std::uint32_t i) const
    {
        if (!key_of_.empty() && key_of_[i] != NO_KEY) {
            const std::string &own = keys_[key_of_[i]];
            return {own.data(), own.size(), false};
        }
        return {reinterpret_cast<const char *>(files_[i].rel.data()), files_[i].rel.size(), true};
    }

    const std::vector<ScannedFile> &files_;
    std::vector<std::string> keys_;     // the keys of the names that are not plain ASCII
    std::vector<std::uint32_t> key_of_; // each file's place in keys_; empty while none has one
};

// Below this many entries scanned or pairs to read (and this many bytes), a comparison stays on
// one thread, its contents read in the order of the rows: a thread and a sort would cost more
// than they save.
constexpr std::size_t MANY = 256;
constexpr std::uint64_t MANY_BYTES = 64u * 1024 * 1024;

// A task on a thread of its own, joined by wait() or else at destruction.
class Helper
{
public:
    Helper() = default;
    ~Helper()
    {
        if (thread_.joinable())
            thread_.join();
    }
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    // False when no thread could be started: the caller then does the task itself.
    bool start(std::function<void()> task)
    {
        try {
            thread_ = std::thread([this, task = std::move(task)] {
                try {
                    task();
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    }
    bool started() const { return thread_.joinable(); }

    // Waits for the task to end, and throws again what it threw.
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    std::thread thread_;
    std::exception_ptr failure_;
};

// The scan of `root` into `table`; `many` is called once it has gone past MANY entries.
void scan_into(FileTable &table, const fs::path &root, tree::WalkMethod method,
               const task::Control *control, const std::function<void()> &many)
{
    table.root = root;
    std::size_t seen = 0;
    const tree::Unlisted unlisted = tree::walk_tree(
        root,
        [&](const tree::WalkEntry &entry) {
            if (entry.error)
                ++table.errors;
            else
                table.files.push_back(ScannedFile{entry.rel, entry.size, entry.modified,
                                                  entry.file_id, entry.regular});
            if (++seen == MANY && many)
                many();
        },
        method, control);
    for (const tree::UnlistedFolder &folder : unlisted)
        table.unlisted.push_back(folder.path);
}

// One side scanned and put in order.
struct Side
{
    FileTable table;
    std::optional<Order> order;
    std::vector<std::uint32_t> sorted;

    void scan(const fs::path &root, tree::WalkMethod method, const task::Control *control,
              const std::function<void()> &many)
    {
        scan_into(table, root, method, control, many);
        order.emplace(table.files);
        sorted = order->sorted();
    }
};

// A pair of files of equal sizes whose contents are still to compare: its row, and where the
// file of A lies on disk.
struct ContentJob
{
    std::uint64_t file_id;
    std::uint32_t row;
};

void set_side(ComparisonRow &row, const FileTable &table, const ScannedFile &file, bool side_a)
{
    (side_a ? row.a_path : row.b_path) = table.path_of(file);
    (side_a ? row.a_size : row.b_size) = file.size;
    (side_a ? row.a_date : row.b_date) = file.modified;
}

// Both files exist with equal sizes and are regular. Comparing their bytes gives what comparing
// their SHA-256 digests would, without the cost of hashing: both are still read to their ends,
// and a file that cannot be opened or read makes the pair unreadable.
RowState content_state(const ComparisonRow &row, files::ContentCompare &contents,
                       const task::Control *control)
{
    switch (contents.compare(row.a_path->c_str(), row.b_path->c_str(), control)) {
    case files::ContentCompare::Result::Same:
        return RowState::Identical;
    case files::ContentCompare::Result::Different:
        return RowState::Different;
    case files::ContentCompare::Result::Unreadable:
        break;
    }
    return RowState::ReadError;
}

// The contents of the pairs of `jobs`. Many of them are read two pairs at once, each comparison
// taking the next pair when it is done with one, in the order of their files on disk where the
// walk learnt it: with nothing in the cache, that order spares the disk most of its seeks. Each
// comparison writes the state of its own rows only, so the rows come out the same whichever
// ends first. A few are read one after the other, in the order of the rows.
void compare_contents(std::vector<ContentJob> &jobs, std::uint64_t bytes,
                      std::vector<ComparisonRow> &rows, const task::Control *control)
{
    const bool two = jobs.size() >= 2 && (jobs.size() >= MANY || bytes >= MANY_BYTES);
    if (two)
        std::stable_sort(jobs.begin(), jobs.end(), [](const ContentJob &x, const ContentJob &y) {
            return x.file_id < y.file_id;
        });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false}; // the other comparison failed: this one ends too
    auto compare = [&] {
        try {
            files::ContentCompare contents;
            for (std::size_t k; !failed.load(std::memory_order_relaxed) &&
                                (k = next.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
                ComparisonRow &row = rows[jobs[k].row];
                row.state = content_state(row, contents, control);
            }
        } catch (...) {
            failed = true;
            throw;
        }
    };
    Helper helper;
    if (two)
        helper.start(compare);
    compare();
    helper.wait();
}

// Scans A, and B beside it once A turns out to be large.
void scan_sides(Side &side_a, Side &side_b, const fs::path &root_a, const fs::path &root_b,
                tree::WalkMethod method, const task::Control *control)
{
    Helper helper;
    const auto scan_b = [&] { side_b.scan(root_b, method, control, {}); };
    side_a.scan(root_a, method, control, [&] { helper.start(scan_b); });
    if (helper.started())
        helper.wait();
    else
        scan_b();
}

// Where the next relative path lies: < 0 only in A, > 0 only in B, 0 in both.
int next_side(const Side &side_a, std::size_t i, const Side &side_b, std::size_t j)
{
    if (i == side_a.sorted.size())
        return 1;
    if (j == side_b.sorted.size())
        return -1;
    return Order::compare(*side_a.order, side_a.sorted[i], *side_b.order, side_b.sorted[j]);
}

// Walks the two sorted sides together, in the order of the rows: `visit` gets the file of A and
// the file of B of each relative path, one of them null when the path is on one side only.
template <typename Visit> void pair_names(const Side &side_a, const Side &side_b, Visit &&visit)
{
    for (std::size_t i = 0, j = 0; i < side_a.sorted.size() || j < side_b.sorted.size();) {
        const int side = next_side(side_a, i, side_b, j);
        const ScannedFile *file_a = side <= 0 ? &side_a.table.files[side_a.sorted[i++]] : nullptr;
        const ScannedFile *file_b = side >= 0 ? &side_b.table.files[side_b.sorted[j++]] : nullptr;
        visit(file_a, file_b);
    }
}

// Sizes decide first: files of different sizes are never opened. Neither is a pipe, socket or
// device, which has no content to compare and may block or act when opened.
bool contents_to_compare(const ScannedFile &file_a, const ScannedFile &file_b)
{
    return file_a.size == file_b.size && file_a.regular && file_b.regular;
}

// What the rows will hold, counted before they are made so that the rows and the pairs to read
// take exactly their room: 100,000 rows are 20 MB. The bytes that the content test will read
// are the total of the progress.
struct RowCount
{
    std::size_t rows = 0;
    std::size_t pairs = 0;
    std::uint64_t content_bytes = 0;
};

RowCount count_rows(const Side &side_a, const Side &side_b)
{
    RowCount count;
    pair_names(side_a, side_b, [&](const ScannedFile *file_a, const ScannedFile *file_b) {
        ++count.rows;
        if (file_a && file_b && contents_to_compare(*file_a, *file_b)) {
            count.content_bytes += 2 * file_a->size;
            ++count.pairs;
        }
    });
    return count;
}

// What could not be read on each side: the entries without a status, and the folders not
// listed, those of A first.
Comparison unread_parts(const FileTable &a, const FileTable &b)
{
    Comparison result;
    result.errors_a = a.errors;
    result.errors_b = b.errors;
    result.unlisted = a.unlisted;
    result.unlisted.insert(result.unlisted.end(), b.unlisted.begin(), b.unlisted.end());
    return result;
}

// One row per relative path, in order, with its state wherever the sizes and kinds of the files
// tell it; the pairs whose contents decide are returned, their rows left to compare_contents.
std::vector<ContentJob> make_rows(const Side &side_a, const Side &side_b, const RowCount &count,
                                  std::vector<ComparisonRow> &rows)
{
    rows.reserve(count.rows);
    advise_large_pages(rows.data(), count.rows * sizeof(ComparisonRow));
    std::vector<ContentJob> jobs;
    jobs.reserve(count.pairs);
    pair_names(side_a, side_b, [&](const ScannedFile *file_a, const ScannedFile *file_b) {
        ComparisonRow &row = rows.emplace_back();
        row.rel = rel_text(file_a ? file_a->rel : file_b->rel);
        if (file_a)
            set_side(row, side_a.table, *file_a, true);
        if (file_b)
            set_side(row, side_b.table, *file_b, false);
        if (!file_b)
            row.state = RowState::OnlyA;
        else if (!file_a)
            row.state = RowState::OnlyB;
        else if (contents_to_compare(*file_a, *file_b))
            jobs.push_back({file_a->file_id, std::uint32_t(rows.size() - 1)});
        else
            row.state = file_a->size != file_b->size ? RowState::Different : RowState::ReadError;
    });
    return jobs;
}

} // namespace

std::string sort_key(const NativeString &rel)
{
    bool ascii = true;
    for (const auto c : rel)
        ascii = ascii && std::make_unsigned_t<NativeString::value_type>(c) < 0x80;
    if (ascii) {
        // The full lower-case mapping of ASCII is ASCII's own.
        std::string key(rel.size(), '\0');
        std::transform(rel.begin(), rel.end(), key.begin(),
                       [](auto c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
        return key;
    }
    return unicode::full_lower(rel_text(rel)).toStdString();
}

NativeString FileTable::path_of(const ScannedFile &file) const
{
    // What root / rel gives, without building a path object for each file.
    constexpr auto slash = fs::path::value_type('/');
    constexpr auto separator = fs::path::preferred_separator;
    NativeString path = root.native();
    if (!path.empty() && path.back() != slash && path.back() != separator)
        path.push_back(separator);
    const std::size_t start = path.size();
    path += file.rel;
    if (separator != slash)
        std::replace(path.begin() + std::ptrdiff_t(start), path.end(), slash, separator);
    return path;
}

FileTable scan(const fs::path &root, tree::WalkMethod method, const task::Control *control)
{
    FileTable table;
    scan_into(table, root, method, control, {});
    return table;
}

Comparison work(const fs::path &root_a, const fs::path &root_b, tree::WalkMethod method,
                const task::Control *control)
{
    Side side_a, side_b;
    scan_sides(side_a, side_b, root_a, root_b, method, control);
    const RowCount count = count_rows(side_a, side_b);
    if (control) {
        control->check();
        control->set_total_bytes(count.content_bytes);
    }
    Comparison result = unread_parts(side_a.table, side_b.table);
    std::vector<ContentJob> jobs = make_rows(side_a, side_b, count, result.rows);
    compare_contents(jobs, count.content_bytes, result.rows, control);
    return result;
}

bool same_folder(const fs::path &a, const fs::path &b, platform::Os os)
{
    std::error_code error_a, error_b;
    const fs::path real_a = fs::weakly_canonical(a, error_a);
    const fs::path real_b = fs::weakly_canonical(b, error_b);
    if (error_a || error_b)
        return false;
    if (os == platform::Os::Windows)
        return paths::same_path_text(paths::display(real_a), paths::display(real_b), os);
    return real_a.native() == real_b.native();
}

QString state_text(RowState state)
{
    return QString::fromUtf16(look(state).text);
}

Summary summarize(const std::vector<ComparisonRow> &rows, int errors_a, int errors_b)
{
    Summary summary;
    for (const ComparisonRow &row : rows) {
        if (row.state == RowState::Identical)
            ++summary.identical;
        else
            ++summary.different;
    }
    summary.errors = errors_a + errors_b;
    return summary;
}

std::string digest(const fs::path &file)
{
    return digest::sha256_file(file);
}

QString format_size(std::optional<std::uint64_t> bytes)
{
    return bytes ? task::size_text(*bytes) : QStringLiteral("—");
}

QString format_date(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return QStringLiteral("—");
    const double whole = std::floor(*seconds);
    if (whole < double(std::numeric_limits<std::time_t>::min()) ||
        whole >= double(std::numeric_limits<std::time_t>::max()))
        return QStringLiteral("—");
    const std::time_t time = std::time_t(whole);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &time) != 0)
        return QStringLiteral("—");
#else
    if (!localtime_r(&time, &local))
        return QStringLiteral("—");
#endif
    return QString::asprintf("%02d/%02d/%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                             local.tm_year + 1900, local.tm_hour, local.tm_min);
}

} // namespace folder_compare
