#pragma once

#include "common/tree_walk.h"
#include "platform/os.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The folder comparison without its window: the scan of one tree, the classification of every
// relative path of two trees, and the texts of the result table.
namespace folder_compare {

// What a relative path is in the two trees, in the order the rules are tried.
enum class RowState : std::uint8_t { OnlyB, OnlyA, Different, Identical, ReadError };

// How a state shows in the result table: its text, the tag of its row and the tag's text
// colour (0xRRGGBB).
struct StateLook
{
    RowState state;
    const char16_t *text;
    const char *tag;
    std::uint32_t color;
};

inline constexpr StateLook STATE_LOOKS[] = {
    {RowState::OnlyB, u"Seulement dans B", "absent", 0xF07178},
    {RowState::OnlyA, u"Seulement dans A", "absent", 0xF07178},
    {RowState::Different, u"Différent", "different", 0xFFB454},
    {RowState::Identical, u"Identique", "identique", 0x73C991},
    {RowState::ReadError, u"Erreur de lecture", "absent", 0xF07178},
};

constexpr const StateLook &look(RowState state)
{
    return STATE_LOOKS[static_cast<std::size_t>(state)];
}

// "Seulement dans B", "Seulement dans A", "Différent", "Identique", "Erreur de lecture".
QString state_text(RowState state);

// A full path in the system's native form (bytes on Linux, so a name that is not UTF-8 keeps
// its bytes). Kept as its native text: a std::filesystem::path also holds each of its
// components, several hundred bytes per path, and a comparison holds 200,000 of them.

// One relative path found in A, in B or in both. The fields of a side are present together.
struct ComparisonRow
{
    RowState state = RowState::ReadError;
    // Components joined by '/', letter case as on disk; bytes that are not UTF-8 show as U+FFFD
    // (the full paths keep the native bytes).
    QString rel;
    std::optional<platform::NativeString> a_path;
    std::optional<platform::NativeString> b_path;
    std::optional<std::uint64_t> a_size;
    std::optional<std::uint64_t> b_size;
    std::optional<double> a_date; // seconds since 1970-01-01 UTC, with fraction
    std::optional<double> b_date;
};

// One file of a side's table; its full path is the table's root joined with `rel`.
struct ScannedFile
{
    platform::NativeString rel; // native, '/'-joined
    std::uint64_t size = 0;
    double modified = 0;
    std::uint64_t file_id = 0; // see tree::WalkEntry::file_id
    bool regular = false;      // pipes, sockets and devices are never opened
};

// What the scan of one folder yields: its files (each relative path once) and the number of
// entries whose status could not be read.
struct FileTable
{
    std::filesystem::path root;
    std::vector<ScannedFile> files;
    int errors = 0;
    // Folders that could not be listed, skipped with their files; counted nowhere else.
    std::vector<std::filesystem::path> unlisted;

    // The folder as given to the scan joined with the sub-folder names and the file name.
    platform::NativeString path_of(const ScannedFile &file) const;
};

struct Comparison
{
    std::vector<ComparisonRow> rows;
    int errors_a = 0;
    int errors_b = 0;
    std::vector<std::filesystem::path> unlisted; // the folders of A, then of B, not listed
};

struct Summary
{
    int identical = 0;
    int different = 0;
    int errors = 0;
};

// Both folders are the same once every link is resolved; letter case does not count on Windows.
bool same_folder(const std::filesystem::path &a, const std::filesystem::path &b,
                 platform::Os os = platform::current_os());

FileTable scan(const std::filesystem::path &root, tree::WalkMethod method = tree::native_walk(),
               const task::Control *control = nullptr);

// Scans A and B, and classifies every relative path, sorted by its lower-case form compared
// code point by code point. Never stops on a failure of the file system. With a `control`, the
// entries of both scans are counted, then the bytes of the contents to compare with their total,
// and a stop throws task::Stopped between two entries or two blocks. The two scans run at the
// same time, and so do two content comparisons, on the calling thread and one more; the
// contents are read in the order of the files on disk where the walk learns it.
Comparison work(const std::filesystem::path &root_a, const std::filesystem::path &root_b,
                tree::WalkMethod method = tree::native_walk(),
                const task::Control *control = nullptr);

Summary summarize(const std::vector<ComparisonRow> &rows, int errors_a, int errors_b);

// The order key of a relative path: its full lower-case form in UTF-8, whose byte order is
// the code-point order.
std::string sort_key(const platform::NativeString &rel);

// SHA-256 as 64 lower-case hexadecimal digits; throws std::system_error.
std::string digest(const std::filesystem::path &file);

// "—" when absent; o, Ko, Mo, Go, To by steps of 1024, one decimal past bytes.
QString format_size(std::optional<std::uint64_t> bytes);
// "—" when absent or when local time cannot represent it; else "dd/MM/yyyy HH:mm".
QString format_date(std::optional<double> seconds);

} // namespace folder_compare
