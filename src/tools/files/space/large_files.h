#pragma once

#include "common/tree_walk.h"
#include "platform/os.h"
#include "tools/files/space/size_tree.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

// The large-file search: every file under a folder whose size reaches a threshold.
namespace files {

inline constexpr std::uint64_t MEBIBYTE = 1024 * 1024;

struct LargeFile
{
    std::uint64_t size = 0;
    std::filesystem::path path; // the walked folder as given, joined with the names below it
};

struct LargeFileSearch
{
    std::vector<LargeFile> found;                // largest first
    std::uint64_t errors = 0;                    // entries whose size could not be read
    std::vector<std::filesystem::path> unlisted; // folders that could not be listed
};

// The threshold in bytes for a number of mebibytes: a negative number is no threshold, and a
// number too large for 64 bits saturates instead of wrapping to a small one.
std::uint64_t threshold_bytes(std::int64_t mebibytes);

// Walks `root` (links to folders neither entered nor listed, unlistable folders skipped and
// kept in `unlisted`), reads each entry's size following links, keeps those of at least
// `minimum` bytes and sorts them. Reads no content. With a `control`, the entries are counted, and
// a stop throws task::Stopped between two entries. With `sizes`, every file goes into it as well,
// whatever its size, in the same walk, by the space it takes in its folder (see
// SizeTreeBuilder::add).
LargeFileSearch find_large_files(const std::filesystem::path &root, std::uint64_t minimum,
                                 platform::Os os = platform::current_os(),
                                 tree::WalkMethod method = tree::native_walk(),
                                 const task::Control *control = nullptr,
                                 SizeTreeBuilder *sizes = nullptr);

// The same search keeping every file in one tree (the map draws it), where the list is the
// files of at least `minimum` bytes by their listed size (SizeTree::listed_size).
struct LargeFileTree
{
    std::shared_ptr<const SizeTree> tree;
    std::vector<std::uint32_t> found; // nodes of the tree, in the order of sort_large_files
    std::uint64_t errors = 0;
    std::vector<std::filesystem::path> unlisted;
};
LargeFileTree find_large_file_tree(const std::filesystem::path &root, std::uint64_t minimum,
                                   platform::Os os = platform::current_os(),
                                   tree::WalkMethod method = tree::native_walk(),
                                   const task::Control *control = nullptr);

// A listed node of the tree as a found file.
LargeFile large_file(const SizeTree &tree, std::uint32_t node);

// Size descending, then path descending compared component by component, each component by
// code point; on Windows the lower-case forms are compared.
void sort_large_files(std::vector<LargeFile> &files, platform::Os os = platform::current_os());
void sort_large_files(const SizeTree &tree, std::vector<std::uint32_t> &nodes,
                      platform::Os os = platform::current_os());

// "     150.0 Mo   /data/film.iso": mebibytes to the nearest tenth in 10 characters, then the
// path in the system's native form (backslashes on Windows).
QString large_file_line(const LargeFile &file, platform::Os os = platform::current_os());
QStringList large_file_lines(const std::vector<LargeFile> &files,
                             platform::Os os = platform::current_os());

// "3 fichier(s) trouvé(s) — 1 erreur(s) d'accès"
QString large_files_status(std::size_t count, std::uint64_t errors);

} // namespace files
