#pragma once

#include "tools/files/tree_walk.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The folder comparison without its window: the scan of one tree, the classification of every
// relative path of two trees, and the texts of the result table.
namespace folder_compare {

inline const QString ONLY_B = QStringLiteral("Seulement dans B");
inline const QString ONLY_A = QStringLiteral("Seulement dans A");
inline const QString DIFFERENT = QStringLiteral("Différent");
inline const QString IDENTICAL = QStringLiteral("Identique");
inline const QString READ_ERROR = QStringLiteral("Erreur de lecture");

// A full path in the system's native form (bytes on Linux, so a name that is not UTF-8 keeps
// its bytes). Kept as its native text: a std::filesystem::path also holds each of its
// components, several hundred bytes per path, and a comparison holds 200,000 of them.
using NativePath = std::filesystem::path::string_type;

// One relative path found in A, in B or in both. The fields of a side are present together.
struct ComparisonRow
{
    QString state;
    // Components joined by '/', letter case as on disk; bytes that are not UTF-8 show as U+FFFD
    // (the full paths keep the native bytes).
    QString rel;
    std::optional<NativePath> a_path;
    std::optional<NativePath> b_path;
    std::optional<std::uint64_t> a_size;
    std::optional<std::uint64_t> b_size;
    std::optional<double> a_date; // seconds since 1970-01-01 UTC, with fraction
    std::optional<double> b_date;
};

// One file of a side's table; its full path is the table's root joined with `rel`.
struct ScannedFile
{
    std::filesystem::path::string_type rel; // native, '/'-joined
    std::uint64_t size = 0;
    double modified = 0;
    bool regular = false; // pipes, sockets and devices are never opened
};

// What the scan of one folder yields: its files (each relative path once) and the number of
// entries whose status could not be read.
struct FileTable
{
    std::filesystem::path root;
    std::vector<ScannedFile> files;
    int errors = 0;

    // The folder as given to the scan joined with the sub-folder names and the file name.
    NativePath path_of(const ScannedFile &file) const;
};

struct Comparison
{
    std::vector<ComparisonRow> rows;
    int errors_a = 0;
    int errors_b = 0;
};

struct Summary
{
    int identical = 0;
    int different = 0;
    int errors = 0;
};

FileTable scan(const std::filesystem::path &root, files::WalkMethod method = files::native_walk(),
               const task::Control *control = nullptr);

// Scans A then B, and classifies every relative path, sorted by its lower-case form compared
// code point by code point. Never stops on a failure of the file system. With a `control`, the
// entries of both scans are counted, then the bytes of the contents to compare with their total,
// and a stop throws task::Stopped between two entries or two blocks.
Comparison work(const std::filesystem::path &root_a, const std::filesystem::path &root_b,
                files::WalkMethod method = files::native_walk(),
                const task::Control *control = nullptr);

Summary summarize(const std::vector<ComparisonRow> &rows, int errors_a, int errors_b);

// The order key of a relative path: its full lower-case form in UTF-8, whose byte order is
// the code-point order.
std::string sort_key(const std::filesystem::path::string_type &rel);

// SHA-256 as 64 lower-case hexadecimal digits; throws std::system_error.
std::string digest(const std::filesystem::path &file);

// "—" when absent; o, Ko, Mo, Go, To by steps of 1024, one decimal past bytes.
QString format_size(std::optional<std::uint64_t> bytes);
// "—" when absent or when local time cannot represent it; else "dd/MM/yyyy HH:mm".
QString format_date(std::optional<double> seconds);

} // namespace folder_compare
