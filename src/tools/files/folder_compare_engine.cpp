/*
 * Compares two folder trees and turns the outcome into display rows and texts. Each tree is walked
 * into a table, its files are ordered through an array of positions sorted on lower-case keys, and
 * one merge pass over both orders emits a row per relative path. The merge only works because it
 * compares entries by the same rule that sorted them: key first, native text on a tie. File
 * contents are opened only for paths found on both sides with equal sizes. The formatting
 * functions at the end depend on nothing but their arguments.
 */
#include "tools/files/folder_compare_engine.h"

#include "common/unicode_text.h"
#include "tools/files/file_digest.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numeric>
#include <system_error>

namespace fs = std::filesystem;

namespace folder_compare {

namespace {

using NativeString = fs::path::string_type;

QString rel_text(const NativeString &rel)
{
#ifdef _WIN32
    return QString::fromStdWString(rel);
#else
    return QString::fromUtf8(rel.data(), qsizetype(rel.size()));
#endif
}

// Positions of a side's files in ascending order of their keys; equal keys (Docs/a.txt and
// docs/a.txt) by their native text, so the order is always the same.
std::vector<std::uint32_t> sorted_order(const std::vector<ScannedFile> &files,
                                        const std::vector<std::string> &keys)
{
    // Positions are sorted instead of the files, so position x keeps addressing both files[x] and
    // keys[x]. They are 32-bit, which bounds a side to the files such an index can reach.
    std::vector<std::uint32_t> order(files.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        if (const int c = keys[x].compare(keys[y]))
            return c < 0;
        return files[x].rel < files[y].rel;
    });
    return order;
}

std::vector<std::string> keys_of(const std::vector<ScannedFile> &files)
{
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const ScannedFile &file : files)
        keys.push_back(sort_key(file.rel));
    return keys;
}

// Moves the path out of the scanned file, so a file can fill a row only once and its contents must
// be compared before this call.
void set_side(ComparisonRow &row, ScannedFile &file, bool side_a)
{
    (side_a ? row.a_path : row.b_path) = std::move(file.path);
    (side_a ? row.a_size : row.b_size) = file.size;
    (side_a ? row.a_date : row.b_date) = file.modified;
}

// Both files exist with equal sizes. Comparing their bytes gives what comparing their SHA-256
// digests would, without the cost of hashing: both are still read to their ends, and a file
// that cannot be opened or read makes the pair unreadable.
const QString &content_state(const ScannedFile &a, const ScannedFile &b,
                             files::ContentCompare &contents)
{
    // A pipe, socket or device has no content to compare, and opening one may block or act.
    if (!a.regular || !b.regular)
        return READ_ERROR;
    switch (contents.compare(a.path, b.path)) {
    case files::ContentCompare::Result::Same:
        return IDENTICAL;
    case files::ContentCompare::Result::Different:
        return DIFFERENT;
    case files::ContentCompare::Result::Unreadable:
        break;
    }
    // Reached only from the Unreadable case.
    return READ_ERROR;
}

} // namespace

std::string sort_key(const NativeString &rel)
{
    bool ascii = true;
    // The unsigned cast matters where char is signed: a byte such as 0xC3 would be negative there,
    // pass the test as below 0x80 and skip the Unicode mapping.
    for (const auto c : rel)
        ascii = ascii && std::make_unsigned_t<NativeString::value_type>(c) < 0x80;
    if (ascii) {
        // The full lower-case mapping of ASCII is ASCII's own.
        std::string key(rel.size(), '\0');
        std::transform(rel.begin(), rel.end(), key.begin(),
                       [](auto c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
        return key;
    }
    // Names that are not valid UTF-8 can share a key, since their bad bytes turn into the same
    // replacement character. Callers therefore need the native text to tell equal keys apart.
    return unicode::full_lower(rel_text(rel)).toStdString();
}

FileTable scan(const fs::path &root, files::WalkMethod method)
{
    FileTable table;
    files::walk_tree(
        root,
        [&table](const files::WalkEntry &entry) {
            // A failed entry is only counted; it gets no row, so the error count is its sole
            // trace.
            if (entry.error) {
                ++table.errors;
                return;
            }
            table.files.push_back(
                ScannedFile{entry.rel, entry.path, entry.size, entry.modified, entry.regular});
        },
        method);
    return table;
}

Comparison work(const fs::path &root_a, const fs::path &root_b, files::WalkMethod method)
{
    FileTable a = scan(root_a, method);
    FileTable b = scan(root_b, method);
    const std::vector<std::string> keys_a = keys_of(a.files);
    const std::vector<std::string> keys_b = keys_of(b.files);
    const std::vector<std::uint32_t> order_a = sorted_order(a.files, keys_a);
    const std::vector<std::uint32_t> order_b = sorted_order(b.files, keys_b);

    Comparison result;
    result.errors_a = a.errors;
    result.errors_b = b.errors;
    // A lower bound, not the final size: 3 files in A and 2 in B give 3 rows when both of B's are
    // also in A, and 5 when none is.
    result.rows.reserve(std::max(a.files.size(), b.files.size()));
    files::ContentCompare contents;
    std::size_t i = 0, j = 0;
    while (i < order_a.size() || j < order_b.size()) {
        // An exhausted side leaves the rest to the other one. Otherwise the smaller entry is
        // emitted alone and only its index advances. Docs/a.txt in A and docs/a.txt in B have
        // equal keys, but 'D' sorts before 'd', so they give an A-only row and then a B-only row,
        // never a pair.
        int side = 0; // < 0: A only, > 0: B only, 0: both
        if (i == order_a.size()) {
            side = 1;
        } else if (j == order_b.size()) {
            side = -1;
        } else {
            const std::uint32_t x = order_a[i], y = order_b[j];
            side = keys_a[x].compare(keys_b[y]);
            if (side == 0)
                side = a.files[x].rel.compare(b.files[y].rel);
        }
        ComparisonRow row;
        if (side > 0) {
            ScannedFile &file_b = b.files[order_b[j++]];
            row.state = ONLY_B;
            row.rel = rel_text(file_b.rel);
            set_side(row, file_b, false);
        } else if (side < 0) {
            ScannedFile &file_a = a.files[order_a[i++]];
            row.state = ONLY_A;
            row.rel = rel_text(file_a.rel);
            set_side(row, file_a, true);
        } else {
            ScannedFile &file_a = a.files[order_a[i++]];
            ScannedFile &file_b = b.files[order_b[j++]];
            // Sizes decide first: files of different sizes are never opened.
            row.state =
                file_a.size != file_b.size ? DIFFERENT : content_state(file_a, file_b, contents);
            row.rel = rel_text(file_a.rel);
            set_side(row, file_a, true);
            set_side(row, file_b, false);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Every state but IDENTICAL counts as different, including paths on one side only and pairs that
// could not be read. The error total comes from the two scans alone.
Summary summarize(const std::vector<ComparisonRow> &rows, int errors_a, int errors_b)
{
    Summary summary;
    for (const ComparisonRow &row : rows) {
        if (row.state == IDENTICAL)
            ++summary.identical;
        else
            ++summary.different;
    }
    summary.errors = errors_a + errors_b;
    return summary;
}

std::string digest(const fs::path &file)
{
    return files::sha256_file(file);
}

QString format_size(std::optional<std::uint64_t> bytes)
{
    if (!bytes)
        return QStringLiteral("—");
    static const char *const units[] = {"o", "Ko", "Mo", "Go", "To"};
    double value = double(*bytes);
    int unit = 0;
    // The unit is chosen before rounding: 1536 gives "1.5 Ko", while 1048575 stays in Ko and shows
    // as "1024.0 Ko". The bound on unit keeps the index inside the table, so larger values go on
    // growing in To.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0)
        return QStringLiteral("%1 o").arg(*bytes);
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 1), QLatin1String(units[unit]));
}

QString format_date(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return QStringLiteral("—");
    // Rounds down, not toward zero: -0.5 becomes -1, the second that contains it, also before
    // 1970.
    const double whole = std::floor(*seconds);
    // Converting an out-of-range double to an integer is undefined, so the range is checked first.
    // The upper test is >= because the maximum of a 64-bit time_t rounds up to 2^63 as a double,
    // one past what fits.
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
    // tm_mon counts from 0 and tm_year from 1900, hence the two offsets.
    return QString::asprintf("%02d/%02d/%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                             local.tm_year + 1900, local.tm_hour, local.tm_min);
}

} // namespace folder_compare
