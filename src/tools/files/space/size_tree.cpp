/*
 * Gathers the files of a walk from several threads and turns them into one compact tree. Each
 * thread packs records into its own Part and takes the lock only to obtain it; runs remember which
 * folder a stretch of records belongs to. finish gathers the folders, lays the nodes out breadth
 * first with one shared pool of names, sums the sizes upwards and counts the totals by family. The
 * lookups rely on that layout: children stand side by side after their parent, names follow the
 * order of the nodes, and listed_apart_ is sorted by node.
 */
#include "tools/files/space/size_tree.h"

#include "tools/files/space/file_kinds.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

namespace fs = std::filesystem;

namespace files {

using NativeString = fs::path::string_type;

// ---- the tree ---------------------------------------------------------------------------------

SizeTree::SizeTree() : SizeTree(fs::path())
{
}

// The root node always exists, at index 0 and with an empty name, so even a tree without files has
// a valid folder to ask about.
SizeTree::SizeTree(fs::path root) : root_(std::move(root))
{
    Node top;
    top.folder = true;
    nodes_.push_back(top);
}

// Names lie end to end without terminators: each stops where the next node's begins, the last at
// the end of the pool. With offsets 0, 0 and 3, node 1 has characters 0 to 2. Nodes and names must
// therefore be appended in the same order. The result is a view into the tree and must not outlive
// it.
NativeName SizeTree::name(std::uint32_t index) const
{
    const std::size_t end =
        index + 1 < nodes_.size() ? nodes_[index + 1].name_offset : names_.size();
    return NativeName(names_.data() + nodes_[index].name_offset, end - nodes_[index].name_offset);
}

fs::path SizeTree::path(std::uint32_t index) const
{
    // Parents are reached from the bottom up, so the indices are collected first and then joined
    // in reverse. The root itself gives an empty chain and so the bare root path.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t at = index; at != ROOT && at != NONE; at = nodes_[at].parent)
        chain.push_back(at);
    fs::path path = root_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path /= NativeString(name(*it));
    return path;
}

std::optional<std::uint64_t> SizeTree::listed_size(std::uint32_t index) const
{
    const Node &n = nodes_[index];
    if (n.folder)
        return std::nullopt;
    if (!n.link && !n.elsewhere)
        return n.size;
    // The array is already sorted because finish appends to it as node numbers grow. A link that
    // is missing from it is a broken one and has no listed size.
    const auto found =
        std::lower_bound(listed_apart_.begin(), listed_apart_.end(), index,
                         [](const auto &kept, std::uint32_t at) { return kept.first < at; });
    if (found == listed_apart_.end() || found->first != index)
        return std::nullopt;
    return found->second;
}

std::uint32_t SizeTree::child(std::uint32_t folder, NativeName wanted) const
{
    const Node &n = nodes_[folder];
    for (std::uint32_t i = n.first_child; i < n.first_child + n.child_count; ++i)
        if (name(i) == wanted)
            return i;
    return NONE;
}

std::size_t SizeTree::memory_bytes() const
{
    // Vectors count by capacity; the hash map is an estimate, its entries plus 16 bytes each.
    // sizeof does not evaluate front(), so an empty array does no harm.
    return nodes_.capacity() * sizeof(Node) + names_.capacity() * sizeof(NativeChar) +
           totals_.capacity() * sizeof(Totals) +
           listed_apart_.capacity() * sizeof(listed_apart_.front()) +
           total_slot_.size() * (sizeof(std::pair<std::uint32_t, std::uint32_t>) + 16);
}

const SizeTree::Totals &SizeTree::totals(std::uint32_t folder) const
{
    // A node without totals, such as a file, gets this shared record, so the returned reference is
    // valid in either case.
    static const Totals none;
    const auto found = total_slot_.find(folder);
    return found == total_slot_.end() ? none : totals_[found->second];
}

void SizeTree::count_totals()
{
    std::vector<std::uint32_t> folders;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].folder)
            folders.push_back(i);
    // The array gets its full size before the sums begin, so the references taken into it below
    // stay valid.
    totals_.assign(folders.size(), {});
    total_slot_.reserve(folders.size());
    for (std::uint32_t slot = 0; slot < folders.size(); ++slot)
        total_slot_.emplace(folders[slot], slot);
    // Sub-folders come after their folder: counted backwards, each is done before its parent.
    for (std::size_t slot = folders.size(); slot-- > 0;) {
        const Node &folder = nodes_[folders[slot]];
        Totals &totals = totals_[slot];
        for (std::uint32_t i = folder.first_child; i < folder.first_child + folder.child_count;
             ++i) {
            const Node &child = nodes_[i];
            if (child.folder) {
                // Folders were collected by rising index, so a sub-folder has a higher slot than
                // its parent and is already complete here.
                const Totals &below = totals_[total_slot_.at(i)];
                for (std::size_t f = 0; f < totals.families.size(); ++f)
                    totals.families[f] += below.families[f];
                totals.files += below.files;
                totals.empty_files += below.empty_files;
            } else if (child.size) {
                totals.families[std::size_t(family_of(name(i)))] += child.size;
                ++totals.files;
            } else if (!child.elsewhere) {
                // A file beyond a junction also has size 0, but it is not an empty file of this
                // folder and is counted nowhere.
                ++totals.empty_files;
            }
        }
    }
}

// ---- gathering --------------------------------------------------------------------------------

namespace {

// Each thread writes its files into a stream of fixed chunks, never moved once written:
// [name length: 2 bytes][size: 8 bytes][kind: 1 byte][listed size: 8 bytes, for LINK and
// ELSEWHERE only][name], or a length of END_OF_CHUNK where a chunk ends.
constexpr std::size_t CHUNK = 256 * 1024;
constexpr std::uint16_t END_OF_CHUNK = 0xFFFF;
// One below the end marker, so no stored length can be mistaken for it. Even the longest record,
// 131087 bytes with two-byte characters, fits into an empty chunk of 262144; longer names are cut.
constexpr std::size_t LONGEST_NAME = 0xFFFE;

enum Kind : std::uint8_t {
    PLAIN,       // listed by its size
    LINK,        // a link, listed by its target's size
    BROKEN_LINK, // a link whose target could not be read: not listed
    ELSEWHERE    // beyond a junction: no size here, listed by its own
};

constexpr bool has_listed(std::uint8_t kind)
{
    return kind == LINK || kind == ELSEWHERE;
}

// Writer and reader both step by this length, so any change to the record must be made here too.
// With one-byte characters "a.txt" takes 2 + 8 + 1 + 5 = 16 bytes as a plain file and 24 as a
// link.
constexpr std::size_t record_bytes(std::size_t name_length, std::uint8_t kind)
{
    return 2 + 8 + 1 + (has_listed(kind) ? 8 : 0) +
           std::min(name_length, LONGEST_NAME) * sizeof(NativeChar);
}

// The files of one folder as one thread listed them, one after the other.
struct Run
{
    NativeString folder; // relative, '/' between components, empty for the root
    // Only the start is kept: a run may continue into later chunks, and the reader follows it by
    // the end markers.
    std::uint32_t chunk;
    std::uint32_t offset;
    std::uint32_t file_count = 0;
};

// Numbers the builders from 1 up, so the 0 of a fresh ThreadPart matches none of them.
std::atomic<std::uint64_t> builders{0};

// The part a thread used last and the builder it belongs to. The pointer may outlive that builder,
// so it must not be used before the generation has been compared.
struct ThreadPart
{
    std::uint64_t generation = 0;
    SizeTreeBuilder::Part *part = nullptr;
};
thread_local ThreadPart this_thread_part;

} // namespace

struct SizeTreeBuilder::Part
{
    std::vector<Run> runs;
    std::vector<std::unique_ptr<char[]>> chunks;
    // Starts as full, so the first write makes the first chunk without a special case.
    std::size_t used = CHUNK; // in the last chunk
    std::size_t name_chars = 0;
    std::size_t files = 0;

    void write(NativeName name, std::uint64_t size, std::uint8_t kind, std::uint64_t listed)
    {
        const std::uint16_t length = std::uint16_t(std::min(name.size(), LONGEST_NAME));
        const std::size_t bytes = record_bytes(length, kind);
        if (used + bytes > CHUNK) {
            // With fewer than 2 bytes left the marker does not fit; the reader takes such a rest
            // as the end as well. This test also keeps back() from being called while there is no
            // chunk.
            if (used + 2 <= CHUNK)
                std::memcpy(chunks.back().get() + used, &END_OF_CHUNK, 2);
            chunks.push_back(std::make_unique_for_overwrite<char[]>(CHUNK));
            used = 0;
        }
        char *at = chunks.back().get() + used;
        // Records are packed without padding, so their fields may be unaligned and are copied byte
        // by byte.
        std::memcpy(at, &length, 2);
        std::memcpy(at + 2, &size, 8);
        at[10] = char(kind);
        at += 11;
        if (has_listed(kind)) {
            std::memcpy(at, &listed, 8);
            at += 8;
        }
        std::memcpy(at, name.data(), length * sizeof(NativeChar));
        used += bytes;
        name_chars += length;
        ++files;
    }
};

SizeTreeBuilder::SizeTreeBuilder(bool keep_elsewhere)
    : keep_elsewhere_(keep_elsewhere), generation_(++builders)
{
}

// Defined here because the unique_ptr members can delete a Part only where its type is complete.
SizeTreeBuilder::~SizeTreeBuilder() = default;

SizeTreeBuilder::Part &SizeTreeBuilder::own_part()
{
    ThreadPart &mine = this_thread_part;
    // The lock is needed only when a thread meets this builder first or comes back from another
    // one, in which case it gets a further part. The part stays at its address when parts_ grows,
    // because the vector holds pointers.
    if (mine.generation != generation_) {
        std::lock_guard lock(mutex_);
        parts_.push_back(std::make_unique<Part>());
        mine = {generation_, parts_.back().get()};
    }
    return *mine.part;
}

void SizeTreeBuilder::add(const NativeString &rel, std::uint64_t size)
{
    add(rel, size, PLAIN, 0);
}

void SizeTreeBuilder::add(const NativeString &rel, std::uint64_t size, std::uint8_t kind,
                          std::uint64_t listed)
{
    Part &part = own_part();
    // For "a/b/c.txt" the slash is at 3: the folder is the first 3 characters and the name starts
    // at 4. Without a slash the folder is empty, meaning the root, and the name starts at 0.
    const std::size_t slash = rel.rfind(NativeChar('/'));
    const std::size_t folder_length = slash == NativeString::npos ? 0 : slash;
    const std::size_t name_start = slash == NativeString::npos ? 0 : slash + 1;
    const NativeName name = NativeName(rel).substr(name_start);
    // A thread lists one folder at a time: its files come one after the other.
    const bool same_folder = !part.runs.empty() &&
                             part.runs.back().folder.size() == folder_length &&
                             rel.compare(0, folder_length, part.runs.back().folder) == 0;
    const std::size_t bytes = record_bytes(name.size(), kind);
    if (!same_folder) {
        // A run starts where its first file is written.
        if (part.used + bytes > CHUNK) {
            // The write opens a new chunk, so it comes first and the run then starts at offset 0
            // with one file. For the very first file there is no chunk before the write, and
            // size() - 1 would wrap around.
            part.write(name, size, kind, listed);
            part.runs.push_back(
                {rel.substr(0, folder_length), std::uint32_t(part.chunks.size() - 1), 0, 1});
            return;
        }
        // The position is noted before the write below moves it on; the count starts at 0 and is
        // raised after that write.
        part.runs.push_back({rel.substr(0, folder_length), std::uint32_t(part.chunks.size() - 1),
                             std::uint32_t(part.used), 0});
    }
    part.write(name, size, kind, listed);
    ++part.runs.back().file_count;
}

// Separates the size that counts in the folder from the one that is listed. A 20-byte link to a
// file of 5000 bytes adds 20 to its folder and is listed at 5000; with an unreadable target it
// still adds 20 but is not listed. A file beyond a junction adds 0, and a plain file whose size
// could not be read is left out.
void SizeTreeBuilder::add(const tree::WalkEntry &entry)
{
    if (entry.beyond_junction) {
        if (keep_elsewhere_ && !entry.error)
            add(entry.rel, 0, ELSEWHERE, entry.size);
    } else if (entry.link) {
        if (entry.error)
            add(entry.rel, entry.link_size, BROKEN_LINK, 0);
        else
            add(entry.rel, entry.link_size, LINK, entry.size);
    } else if (!entry.error) {
        add(entry.rel, entry.size);
    }
}

namespace {

// A folder of the tree being made, known by its relative path.
struct GatheredFolder
{
    std::uint32_t parent;
    NativeString name;
    std::vector<std::uint32_t> subfolders;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs; // (part, run)
};

// The folders of every part's runs; a parent is always made before its children. The counts
// of files and of name characters are added to the two totals.
std::vector<GatheredFolder>
gather_folders(const std::vector<std::unique_ptr<SizeTreeBuilder::Part>> &parts,
               std::size_t &file_total, std::size_t &name_total)
{
    std::vector<GatheredFolder> folders;
    folders.push_back({SizeTree::NONE, {}, {}, {}});
    std::unordered_map<NativeString, std::uint32_t> known;
    // The empty path stands for the root, folder 0, and needs no lookup of a parent.
    known.emplace(NativeString(), 0);
    // Makes a folder and whichever of its parents are not known yet, calling itself through self.
    // "a/b" seen first makes "a" as 1 and "b" as 2. Folders come only from runs, so one without a
    // kept file at any depth does not appear in the tree.
    const auto folder_of = [&](const NativeString &rel, auto &&self) -> std::uint32_t {
        if (const auto found = known.find(rel); found != known.end())
            return found->second;
        const std::size_t slash = rel.rfind(NativeChar('/'));
        const std::uint32_t parent =
            slash == NativeString::npos ? 0 : self(rel.substr(0, slash), self);
        // Taken after the parent was made, since that call may have added folders and changed the
        // next free number.
        const auto id = std::uint32_t(folders.size());
        folders.push_back(
            {parent, slash == NativeString::npos ? rel : rel.substr(slash + 1), {}, {}});
        folders[parent].subfolders.push_back(id);
        known.emplace(rel, id);
        return id;
    };
    for (std::uint32_t p = 0; p < parts.size(); ++p) {
        const SizeTreeBuilder::Part &part = *parts[p];
        file_total += part.files;
        name_total += part.name_chars;
        for (std::uint32_t r = 0; r < part.runs.size(); ++r)
            folders[folder_of(part.runs[r].folder, folder_of)].runs.emplace_back(p, r);
    }
    return folders;
}

// Appends the files of one run as children of `parent`, their names in the same order.
void append_run(const SizeTreeBuilder::Part &part, const Run &run, std::uint32_t parent,
                std::vector<SizeTree::Node> &nodes, std::vector<NativeChar> &names,
                std::vector<std::pair<std::uint32_t, std::uint64_t>> &listed_apart)
{
    std::size_t chunk = run.chunk, offset = run.offset;
    for (std::uint32_t f = 0; f < run.file_count; ++f) {
        // Starts as the marker, so a rest too short for a length leads to the next chunk just as a
        // written marker does.
        std::uint16_t length = END_OF_CHUNK;
        if (offset + 2 <= CHUNK)
            std::memcpy(&length, part.chunks[chunk].get() + offset, 2);
        if (length == END_OF_CHUNK) {
            ++chunk;
            offset = 0;
            std::memcpy(&length, part.chunks[chunk].get(), 2);
        }
        const char *at_file = part.chunks[chunk].get() + offset;
        SizeTree::Node node;
        std::memcpy(&node.size, at_file + 2, 8);
        const auto kind = std::uint8_t(at_file[10]);
        node.link = kind == LINK || kind == BROKEN_LINK;
        node.elsewhere = kind == ELSEWHERE;
        const char *at_name = at_file + 11;
        if (has_listed(kind)) {
            std::uint64_t listed = 0;
            std::memcpy(&listed, at_name, 8);
            // The size of the array is the index this node will get below, so the entry must be
            // added before the node is.
            listed_apart.emplace_back(std::uint32_t(nodes.size()), listed);
            at_name += 8;
        }
        node.parent = parent;
        node.name_offset = std::uint32_t(names.size());
        const std::size_t start = names.size();
        names.resize(start + length);
        std::memcpy(names.data() + start, at_name, length * sizeof(NativeChar));
        nodes.push_back(node);
        offset += record_bytes(length, kind);
    }
}

} // namespace

// Call this once, when all adding is over: it reads the parts without the lock and then destroys
// them, while the threads still remember them under this builder's generation.
SizeTree SizeTreeBuilder::finish(fs::path root)
{
    SizeTree tree(std::move(root));
    std::size_t file_total = 0, name_total = 0;
    std::vector<GatheredFolder> folders = gather_folders(parts_, file_total, name_total);

    // Breadth first: every folder's children are laid side by side after it, and the names in
    // the same order.
    auto &nodes = tree.nodes_;
    auto &names = tree.names_;
    nodes.reserve(folders.size() + file_total);
    names.reserve(name_total + folders.size() * 8);
    std::deque<std::pair<std::uint32_t, std::uint32_t>> queue{{0, SizeTree::ROOT}};
    while (!queue.empty()) {
        const auto [id, at] = queue.front();
        queue.pop_front();
        GatheredFolder &folder = folders[id];
        // Children are appended in one go while their folder is at the front of the queue,
        // sub-folders first and then files. A root with folder "a" and file "f", and "g" inside
        // "a", gives root 0, a 1, f 2, g 3: the root has first child 1 and count 2, "a" has 3 and
        // 1.
        nodes[at].first_child = std::uint32_t(nodes.size());
        for (const std::uint32_t sub : folder.subfolders) {
            SizeTree::Node node;
            node.parent = at;
            node.folder = 1;
            node.name_offset = std::uint32_t(names.size());
            const NativeString &name = folders[sub].name;
            names.insert(names.end(), name.begin(),
                         name.begin() + std::ptrdiff_t(std::min(name.size(), LONGEST_NAME)));
            // Pairs the gathered folder with the index its node takes in the next line.
            queue.emplace_back(sub, std::uint32_t(nodes.size()));
            nodes.push_back(node);
        }
        for (const auto &[p, r] : folder.runs)
            append_run(*parts_[p], parts_[p]->runs[r], at, nodes, names, tree.listed_apart_);
        nodes[at].child_count = std::uint32_t(nodes.size()) - nodes[at].first_child;
        // Frees the strings and lists of this folder at once, so they do not pile up beside the
        // growing tree.
        folder = GatheredFolder{};
    }
    parts_.clear();
    // Children come after their parents: one backward pass sums the folders.
    for (std::size_t i = nodes.size(); i-- > 1;)
        nodes[nodes[i].parent].size += nodes[i].size;
    nodes.shrink_to_fit();
    names.shrink_to_fit();
    tree.listed_apart_.shrink_to_fit();
    // Comes last because the families are read from the names and the sums follow the child
    // ranges, which must both be complete.
    tree.count_totals();
    return tree;
}

} // namespace files
