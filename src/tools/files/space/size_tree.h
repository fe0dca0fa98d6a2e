#pragma once

#include "common/tree_walk.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// The sizes of every file and folder under a searched folder.
namespace files {

using NativeChar = std::filesystem::path::value_type;
using NativeName = std::basic_string_view<NativeChar>;

// A tree of sizes kept lean for millions of files: one flat array of nodes, each folder's
// children side by side in it, and every name in one character buffer.
class SizeTree
{
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
    static constexpr std::uint32_t ROOT = 0;

    struct Node
    {
        // The space the entry takes in its folder, as the map counts it (a link by its own
        // size); a folder: the sum of everything below it.
        std::uint64_t size = 0;
        std::uint32_t parent = NONE;
        std::uint32_t first_child = 0; // children are nodes first_child .. first_child + count - 1
        std::uint32_t child_count : 29 = 0;
        std::uint32_t folder : 1 = 0;
        std::uint32_t link : 1 = 0; // a symbolic link: listed by its target's size
        // Seen through a junction: listed, but taking no space here (it is counted where it
        // lies).
        std::uint32_t elsewhere : 1 = 0;
        std::uint32_t name_offset = 0; // names lie in node order: each ends where the next begins
    };

    SizeTree();
    explicit SizeTree(std::filesystem::path root);

    const std::filesystem::path &root() const { return root_; }
    std::size_t count() const { return nodes_.size(); }
    const Node &node(std::uint32_t index) const { return nodes_[index]; }
    NativeName name(std::uint32_t index) const;
    // The root as searched, joined with the names down to the node (the root for ROOT).
    std::filesystem::path path(std::uint32_t index) const;
    // The size the list of large files gives a file: its own, or for a link its target's; none
    // for a folder, or for a link whose target could not be read.
    std::optional<std::uint64_t> listed_size(std::uint32_t index) const;
    // The child of `folder` of that name, or NONE.
    std::uint32_t child(std::uint32_t folder, NativeName name) const;
    // The bytes the tree holds on to.
    std::size_t memory_bytes() const;

    // What lies under a folder, counted once when the tree is made.
    struct Totals
    {
        std::array<std::uint64_t, 8> families{}; // the bytes of each family of files
        std::uint64_t files = 0;                 // files of at least one byte
        std::uint64_t empty_files = 0;           // files of none
    };
    const Totals &totals(std::uint32_t folder) const;
    const std::array<std::uint64_t, 8> &families(std::uint32_t folder) const
    {
        return totals(folder).families;
    }

private:
    friend class SizeTreeBuilder;
    void count_totals();

    std::filesystem::path root_;
    std::vector<Totals> totals_;                                  // one per folder
    std::unordered_map<std::uint32_t, std::uint32_t> total_slot_; // folder node → totals_
    std::vector<Node> nodes_;
    std::vector<NativeChar> names_;
    // The listed sizes of the files not listed by their own (links, files beyond a junction),
    // by node, in node order: few enough to stay out of every node.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> listed_apart_;
};

// Gathers the files of a walk into a SizeTree. `add` may be called from several threads at
// once, as the shared walk does: each thread keeps its own records, which `finish` joins.
class SizeTreeBuilder
{
public:
    // With `keep_elsewhere`, the files found beyond a junction go into the tree too, taking no
    // space, so that the list of large files can show them.
    explicit SizeTreeBuilder(bool keep_elsewhere = false);
    ~SizeTreeBuilder();
    SizeTreeBuilder(const SizeTreeBuilder &) = delete;
    SizeTreeBuilder &operator=(const SizeTreeBuilder &) = delete;

    // A file at `rel` (relative to the walked folder, components joined by '/').
    void add(const std::filesystem::path::string_type &rel, std::uint64_t size);
    // An entry of a walk, by the space it takes in its folder: a link by its own size, never its
    // target's (which lies elsewhere, or is counted where it lies); nothing of what a junction
    // leads to, nor an entry whose size could not be read. The size read following the link is
    // kept as its listed size.
    void add(const tree::WalkEntry &entry);
    SizeTree finish(std::filesystem::path root);

    struct Part;

private:
    Part &own_part();
    void add(const std::filesystem::path::string_type &rel, std::uint64_t size, std::uint8_t kind,
             std::uint64_t listed);

    bool keep_elsewhere_;
    std::uint64_t generation_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Part>> parts_;
};

} // namespace files
