/*
 * Gathers the files of a directory walk into a compact tree of sizes and lays out any folder of it
 * as a treemap. Each walking thread calls SizeTreeBuilder::add(), which writes into a part of its
 * own; finish() merges the parts into the flat arrays of a SizeTree and sums sizes and families
 * upwards. lay_out_map() then goes down from one folder, squarify() sharing out each rectangle
 * among the children. Everything relies on one order: a folder's children lie side by side after
 * it, with their names in node order. All calls to add() must be over before finish() starts.
 */
#include "tools/files/space/disk_map.h"

#include "common/paths.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

namespace fs = std::filesystem;

namespace files {

using NativeString = fs::path::string_type;

// ---- the tree ---------------------------------------------------------------------------------

SizeTree::SizeTree() : SizeTree(fs::path())
{
}

// The root is the first node, so a tree has at least one. Its place in a path is taken by `root_`,
// not by a stored name.
SizeTree::SizeTree(fs::path root) : root_(std::move(root))
{
    Node top;
    top.folder = true;
    nodes_.push_back(top);
}

// Names are stored end to end with no separator: each stops where the next node's begins, and the
// last at the end of `names_`. With offsets 12 and 17 for nodes 3 and 4, the name of node 3 is
// characters 12 to 16. Nodes and names must therefore be appended in the same order. The result is
// a view into the tree and lasts no longer than `names_` stays unchanged.
NativeName SizeTree::name(std::uint32_t index) const
{
    const std::size_t end =
        index + 1 < nodes_.size() ? nodes_[index + 1].name_offset : names_.size();
    return NativeName(names_.data() + nodes_[index].name_offset, end - nodes_[index].name_offset);
}

fs::path SizeTree::path(std::uint32_t index) const
{
    // Climbs from the node to the root, then joins the names in reverse. For the root itself the
    // chain is empty and `root_` comes back as it is.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t at = index; at != ROOT && at != NONE; at = nodes_[at].parent)
        chain.push_back(at);
    fs::path path = root_;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path /= NativeString(name(*it));
    return path;
}

// The size a listing shows, which can differ from the size counted in the totals: a link counts
// for its own size but is listed by its target's. Folders and broken links have none.
std::optional<std::uint64_t> SizeTree::listed_size(std::uint32_t index) const
{
    const Node &n = nodes_[index];
    if (n.folder)
        return std::nullopt;
    if (!n.link && !n.elsewhere)
        return n.size;
    // The binary search needs `listed_apart_` sorted by node index; append_run() sees to that by
    // adding entries as the nodes are numbered.
    const auto found =
        std::lower_bound(listed_apart_.begin(), listed_apart_.end(), index,
                         [](const auto &kept, std::uint32_t at) { return kept.first < at; });
    // A broken link ends here, as no entry was kept for it.
    if (found == listed_apart_.end() || found->first != index)
        return std::nullopt;
    return found->second;
}

std::uint32_t SizeTree::child(std::uint32_t folder, NativeName wanted) const
{
    // A plain scan of the children's range, comparing names exactly; a folder without children
    // gives NONE.
    const Node &n = nodes_[folder];
    for (std::uint32_t i = n.first_child; i < n.first_child + n.child_count; ++i)
        if (name(i) == wanted)
            return i;
    return NONE;
}

std::size_t SizeTree::memory_bytes() const
{
    // An estimate that counts reserved room, not just the part in use. The front() inside sizeof
    // is not evaluated, so an empty vector does no harm.
    return nodes_.capacity() * sizeof(Node) + names_.capacity() * sizeof(NativeChar) +
           totals_.capacity() * sizeof(Totals) +
           listed_apart_.capacity() * sizeof(listed_apart_.front()) +
           total_slot_.size() * (sizeof(std::pair<std::uint32_t, std::uint32_t>) + 16);
}

const SizeTree::Totals &SizeTree::totals(std::uint32_t folder) const
{
    // Shared by every index without a slot, such as a file's, so that a reference can be returned
    // in that case too.
    static const Totals none;
    const auto found = total_slot_.find(folder);
    return found == total_slot_.end() ? none : totals_[found->second];
}

// Gives each folder a slot in `totals_` and fills it from its direct children. Files get no slot,
// which keeps the nodes small. Sizes, names and child ranges must be final before this runs.
void SizeTree::count_totals()
{
    std::vector<std::uint32_t> folders;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].folder)
            folders.push_back(i);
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
                // A child folder has a higher index than its parent, hence a higher slot, and is
                // already complete here.
                const Totals &below = totals_[total_slot_.at(i)];
                for (std::size_t f = 0; f < totals.families.size(); ++f)
                    totals.families[f] += below.families[f];
                totals.files += below.files;
                totals.empty_files += below.empty_files;
            } else if (child.size) {
                // `files` counts the entries that have a size; those of zero bytes go to
                // `empty_files`.
                totals.families[std::size_t(family_of(name(i)))] += child.size;
                ++totals.files;
            } else if (!child.elsewhere) {
                // What lies beyond a junction also has size zero, but is not an empty file.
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
// The mark is one above LONGEST_NAME, so no stored length can be mistaken for it.
constexpr std::uint16_t END_OF_CHUNK = 0xFFFF;
constexpr std::size_t LONGEST_NAME = 0xFFFE;

enum Kind : std::uint8_t {
    PLAIN,       // listed by its size
    LINK,        // a link, listed by its target's size
    BROKEN_LINK, // a link whose target could not be read: not listed
    ELSEWHERE    // beyond a junction: no size here, listed by its own
};

// Decides whether a record carries the extra 8 bytes. Writing, measuring and reading all ask this
// function; a new kind with a listed size has to be added here.
constexpr bool has_listed(std::uint8_t kind)
{
    return kind == LINK || kind == ELSEWHERE;
}

// A plain file with a 10-character name takes 2 + 8 + 1 + 20 = 31 bytes where characters are two
// bytes wide, a link 39. The longest record there, 19 + 65534 * 2 = 131087 bytes, still fits in
// one chunk.
constexpr std::size_t record_bytes(std::size_t name_length, std::uint8_t kind)
{
    return 2 + 8 + 1 + (has_listed(kind) ? 8 : 0) +
           std::min(name_length, LONGEST_NAME) * sizeof(NativeChar);
}

// The files of one folder as one thread listed them, one after the other.
struct Run
{
    NativeString folder; // relative, '/' between components, empty for the root
    // Chunk and offset locate the first record; the others follow it directly, into the next
    // chunks if need be.
    std::uint32_t chunk;
    std::uint32_t offset;
    std::uint32_t file_count = 0;
};

// Numbers the builders from 1, so the generation 0 of a thread that has not written yet matches
// none of them.
std::atomic<std::uint64_t> builders{0};

// The part this thread last wrote to, and the builder it belongs to. The pointer may outlive that
// builder, so the generation must be compared before the pointer is used.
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
    // Starts out full although there is no chunk yet: the first write() then opens one and leaves
    // no end mark.
    std::size_t used = CHUNK; // in the last chunk
    std::size_t name_chars = 0;
    std::size_t files = 0;

    // Appends one record, opening a new chunk when the current one lacks room. Records are not
    // split across chunks.
    void write(NativeName name, std::uint64_t size, std::uint8_t kind, std::uint64_t listed)
    {
        // A longer name is cut, and the cut length is used for the record, the copy and
        // `name_chars` alike, so the reader stays in step.
        const std::uint16_t length = std::uint16_t(std::min(name.size(), LONGEST_NAME));
        const std::size_t bytes = record_bytes(length, kind);
        if (used + bytes > CHUNK) {
            // With a single byte or none left, the mark does not fit; append_run() recognises that
            // case from the offset alone. The mark has to be written before the new chunk becomes
            // the last one.
            if (used + 2 <= CHUNK)
                std::memcpy(chunks.back().get() + used, &END_OF_CHUNK, 2);
            chunks.push_back(std::make_unique_for_overwrite<char[]>(CHUNK));
            used = 0;
        }
        char *at = chunks.back().get() + used;
        // Records are packed without alignment, hence memcpy() rather than writing through typed
        // pointers.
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

// Defined here because destroying the parts needs the complete type Part, which the header does
// not have.
SizeTreeBuilder::~SizeTreeBuilder() = default;

// Takes the lock for a thread's first file in this builder; later calls find the part through the
// thread's own variable, without locking. The parts are held by pointer, so they stay in place
// when `parts_` grows.
SizeTreeBuilder::Part &SizeTreeBuilder::own_part()
{
    ThreadPart &mine = this_thread_part;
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

// Splits the relative path into folder and name, then extends the thread's last run or begins a
// new one.
void SizeTreeBuilder::add(const NativeString &rel, std::uint64_t size, std::uint8_t kind,
                          std::uint64_t listed)
{
    Part &part = own_part();
    // "docs/a.txt" gives a folder length of 4 and a name starting at 5; "a.txt", directly in the
    // root, gives 0 and 0.
    const std::size_t slash = rel.rfind(NativeChar('/'));
    const std::size_t folder_length = slash == NativeString::npos ? 0 : slash;
    const std::size_t name_start = slash == NativeString::npos ? 0 : slash + 1;
    const NativeName name = NativeName(rel).substr(name_start);
    // A thread lists one folder at a time: its files come one after the other.
    const bool same_folder = !part.runs.empty() &&
                             part.runs.back().folder.size() == folder_length &&
                             rel.compare(0, folder_length, part.runs.back().folder) == 0;
    const std::size_t bytes = record_bytes(name.size(), kind);
    // A thread that comes back to an earlier folder simply begins a second run for it;
    // gather_folders() brings them together.
    if (!same_folder) {
        // A run starts where its first file is written.
        if (part.used + bytes > CHUNK) {
            // Written first, because the index of the new chunk is known only once write() has
            // opened it. The run then starts at offset 0 and already counts this file. The very
            // first file also comes this way, since `used` starts at CHUNK.
            part.write(name, size, kind, listed);
            part.runs.push_back(
                {rel.substr(0, folder_length), std::uint32_t(part.chunks.size() - 1), 0, 1});
            return;
        }
        // Recorded before writing, while `used` still points at where the record will go; the
        // count is raised below.
        part.runs.push_back({rel.substr(0, folder_length), std::uint32_t(part.chunks.size() - 1),
                             std::uint32_t(part.used), 0});
    }
    part.write(name, size, kind, listed);
    ++part.runs.back().file_count;
}

// Turns a walked entry into a record. Beyond a junction the counted size is 0, so the totals leave
// it out, and the entry is kept only if the builder was asked to. A link is kept even when its
// target failed, while a plain file with an error is dropped.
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
    // Entry 0 is the root, known under the empty path, so the recursion below always has a place
    // to stop.
    std::vector<GatheredFolder> folders;
    folders.push_back({SizeTree::NONE, {}, {}, {}});
    std::unordered_map<NativeString, std::uint32_t> known;
    known.emplace(NativeString(), 0);
    // Finds a folder by its path, making its missing ancestors first. With only the root known,
    // "a/b/c" makes "a", "a/b" and "a/b/c" as 1, 2 and 3. The lambda receives itself as `self` in
    // order to recurse.
    const auto folder_of = [&](const NativeString &rel, auto &&self) -> std::uint32_t {
        if (const auto found = known.find(rel); found != known.end())
            return found->second;
        const std::size_t slash = rel.rfind(NativeChar('/'));
        const std::uint32_t parent =
            slash == NativeString::npos ? 0 : self(rel.substr(0, slash), self);
        // Taken after the recursion, which may have added folders of its own.
        const auto id = std::uint32_t(folders.size());
        folders.push_back(
            {parent, slash == NativeString::npos ? rel : rel.substr(slash + 1), {}, {}});
        // Reached by index, since push_back() may have moved the folders.
        folders[parent].subfolders.push_back(id);
        known.emplace(rel, id);
        return id;
    };
    // Runs of one folder listed by several threads meet here under the same entry. Folders come
    // from runs alone, so one with no gathered file below it does not appear in the tree.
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
        // Starting from the mark makes a chunk with fewer than two bytes left look like one that
        // ends with it, mirroring write().
        std::uint16_t length = END_OF_CHUNK;
        if (offset + 2 <= CHUNK)
            std::memcpy(&length, part.chunks[chunk].get() + offset, 2);
        // One step is enough: write() opens a chunk only to put a record at its start.
        if (length == END_OF_CHUNK) {
            ++chunk;
            offset = 0;
            std::memcpy(&length, part.chunks[chunk].get(), 2);
        }
        const char *at_file = part.chunks[chunk].get() + offset;
        SizeTree::Node node;
        // The offsets 2, 10 and 11 are those of the layout in write(); the two must change
        // together.
        std::memcpy(&node.size, at_file + 2, 8);
        const auto kind = std::uint8_t(at_file[10]);
        node.link = kind == LINK || kind == BROKEN_LINK;
        node.elsewhere = kind == ELSEWHERE;
        const char *at_name = at_file + 11;
        if (has_listed(kind)) {
            std::uint64_t listed = 0;
            std::memcpy(&listed, at_name, 8);
            // The node is not appended yet, so nodes.size() is the index it will have. These
            // indexes only grow, which gives listed_size() its sorted table.
            listed_apart.emplace_back(std::uint32_t(nodes.size()), listed);
            at_name += 8;
        }
        node.parent = parent;
        // Noted before the name is appended, as the name starts at the present end.
        node.name_offset = std::uint32_t(names.size());
        const std::size_t start = names.size();
        names.resize(start + length);
        std::memcpy(names.data() + start, at_name, length * sizeof(NativeChar));
        nodes.push_back(node);
        // Advances by the stored length, already cut if need be, so the step equals the bytes
        // written.
        offset += record_bytes(length, kind);
    }
}

} // namespace

// Merges every thread's part into one tree and empties the builder. The parts are read without the
// lock, so the adding threads must have finished. The threads' cached pointers are not reset
// either: no add() may follow on this builder.
SizeTree SizeTreeBuilder::finish(fs::path root)
{
    SizeTree tree(std::move(root));
    std::size_t file_total = 0, name_total = 0;
    std::vector<GatheredFolder> folders = gather_folders(parts_, file_total, name_total);

    // Breadth first: every folder's children are laid side by side after it, and the names in
    // the same order.
    auto &nodes = tree.nodes_;
    auto &names = tree.names_;
    // The node count is exact, as `folders` includes the root. The room for folder names is a
    // guess that merely saves reallocations.
    nodes.reserve(folders.size() + file_total);
    names.reserve(name_total + folders.size() * 8);
    // Each pair is a folder's index in `folders` and its index in `nodes`.
    std::deque<std::pair<std::uint32_t, std::uint32_t>> queue{{0, SizeTree::ROOT}};
    while (!queue.empty()) {
        // Copied, not bound by reference, since pop_front() destroys the element.
        const auto [id, at] = queue.front();
        queue.pop_front();
        GatheredFolder &folder = folders[id];
        // The children take the next free places. A root with 2 sub-folders and 3 files has
        // children 1 to 5, and the first sub-folder's children then start at 6.
        nodes[at].first_child = std::uint32_t(nodes.size());
        for (const std::uint32_t sub : folder.subfolders) {
            SizeTree::Node node;
            node.parent = at;
            node.folder = 1;
            node.name_offset = std::uint32_t(names.size());
            const NativeString &name = folders[sub].name;
            names.insert(names.end(), name.begin(),
                         name.begin() + std::ptrdiff_t(std::min(name.size(), LONGEST_NAME)));
            // Queued with the index the node gets on the next line.
            queue.emplace_back(sub, std::uint32_t(nodes.size()));
            nodes.push_back(node);
        }
        for (const auto &[p, r] : folder.runs)
            append_run(*parts_[p], parts_[p]->runs[r], at, nodes, names, tree.listed_apart_);
        // Nothing else was appended meanwhile, so the growth of `nodes` is the number of children.
        nodes[at].child_count = std::uint32_t(nodes.size()) - nodes[at].first_child;
        // Releases this folder's lists at once, so they do not pile up beside the growing tree.
        folder = GatheredFolder{};
    }
    // The tree now has its own copy of every record, so the chunks can go.
    parts_.clear();
    // Children come after their parents: one backward pass sums the folders.
    for (std::size_t i = nodes.size(); i-- > 1;)
        nodes[nodes[i].parent].size += nodes[i].size;
    // Sub-folder names shorter than the guess leave spare room, which is given back here.
    nodes.shrink_to_fit();
    names.shrink_to_fit();
    tree.listed_apart_.shrink_to_fit();
    // Comes last, as it reads the finished names, sizes and child ranges.
    tree.count_totals();
    return tree;
}

// ---- families ---------------------------------------------------------------------------------

namespace {

struct Extension
{
    // In lower case and without the dot, the form family_of() looks up.
    std::string_view text;
    Family family;
};

// Sorted by extension, for a binary search.
constexpr Extension EXTENSIONS[] = {
    {"7z", Family::Archives},    {"aac", Family::Audio},
    {"ai", Family::Images},      {"aif", Family::Audio},
    {"aiff", Family::Audio},     {"apk", Family::Programs},
    {"app", Family::Programs},   {"appimage", Family::Programs},
    {"arw", Family::Images},     {"asm", Family::Code},
    {"avi", Family::Videos},     {"avif", Family::Images},
    {"bat", Family::Code},       {"bin", Family::Programs},
    {"bmp", Family::Images},     {"bz2", Family::Archives},
    {"c", Family::Code},         {"cab", Family::Archives},
    {"cc", Family::Code},        {"cmake", Family::Code},
    {"cmd", Family::Code},       {"com", Family::Programs},
    {"conf", Family::Code},      {"cpp", Family::Code},
    {"cr2", Family::Images},     {"cs", Family::Code},
    {"css", Family::Code},       {"csv", Family::Documents},
    {"cxx", Family::Code},       {"deb", Family::Archives},
    {"dll", Family::Programs},   {"dmg", Family::Archives},
    {"doc", Family::Documents},  {"docx", Family::Documents},
    {"dylib", Family::Programs}, {"elf", Family::Programs},
    {"epub", Family::Documents}, {"exe", Family::Programs},
    {"flac", Family::Audio},     {"flv", Family::Videos},
    {"gif", Family::Images},     {"go", Family::Code},
    {"gz", Family::Archives},    {"h", Family::Code},
    {"heic", Family::Images},    {"hpp", Family::Code},
    {"htm", Family::Code},       {"html", Family::Code},
    {"ico", Family::Images},     {"ini", Family::Code},
    {"iso", Family::Archives},   {"jar", Family::Archives},
    {"java", Family::Code},      {"jpeg", Family::Images},
    {"jpg", Family::Images},     {"js", Family::Code},
    {"json", Family::Code},      {"jsx", Family::Code},
    {"kt", Family::Code},        {"lua", Family::Code},
    {"lz", Family::Archives},    {"lzma", Family::Archives},
    {"m4a", Family::Audio},      {"m4v", Family::Videos},
    {"md", Family::Documents},   {"mid", Family::Audio},
    {"midi", Family::Audio},     {"mkv", Family::Videos},
    {"mov", Family::Videos},     {"mp3", Family::Audio},
    {"mp4", Family::Videos},     {"mpeg", Family::Videos},
    {"mpg", Family::Videos},     {"msi", Family::Programs},
    {"nef", Family::Images},     {"odp", Family::Documents},
    {"ods", Family::Documents},  {"odt", Family::Documents},
    {"oga", Family::Audio},      {"ogg", Family::Audio},
    {"ogv", Family::Videos},     {"opus", Family::Audio},
    {"pdf", Family::Documents},  {"php", Family::Code},
    {"pl", Family::Code},        {"png", Family::Images},
    {"ppt", Family::Documents},  {"pptx", Family::Documents},
    {"ps1", Family::Code},       {"psd", Family::Images},
    {"py", Family::Code},        {"rar", Family::Archives},
    {"raw", Family::Images},     {"rb", Family::Code},
    {"rpm", Family::Archives},   {"rs", Family::Code},
    {"rtf", Family::Documents},  {"sh", Family::Code},
    {"so", Family::Programs},    {"sql", Family::Code},
    {"svg", Family::Images},     {"swift", Family::Code},
    {"sys", Family::Programs},   {"tar", Family::Archives},
    {"tex", Family::Documents},  {"tgz", Family::Archives},
    {"tif", Family::Images},     {"tiff", Family::Images},
    {"toml", Family::Code},      {"ts", Family::Code},
    {"tsx", Family::Code},       {"txt", Family::Documents},
    {"wav", Family::Audio},      {"webm", Family::Videos},
    {"webp", Family::Images},    {"wma", Family::Audio},
    {"wmv", Family::Videos},     {"xcf", Family::Images},
    {"xls", Family::Documents},  {"xlsx", Family::Documents},
    {"xml", Family::Code},       {"xz", Family::Archives},
    {"yaml", Family::Code},      {"yml", Family::Code},
    {"zip", Family::Archives},   {"zst", Family::Archives},
};

} // namespace

// Judges by the text after the last dot, ignoring case: "photo.PNG" is an image and "a.tar.gz" an
// archive by its "gz". A name without a dot, one whose only dot comes first, as in ".profile", and
// one ending in a dot are Other.
Family family_of(NativeName file_name)
{
    const std::size_t dot = file_name.rfind(NativeChar('.'));
    if (dot == NativeName::npos || dot == 0 || dot + 1 == file_name.size())
        return Family::Other;
    const NativeName extension = file_name.substr(dot + 1);
    // Longer than the longest entry, "appimage" with 8 letters. An entry of more than 12 could not
    // be found without enlarging this.
    char lower[12];
    if (extension.size() > sizeof lower)
        return Family::Other;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // Folds ASCII letters by hand, independent of the locale. Any other character appears in
        // no entry, so the search can be skipped.
        const auto c = extension[i];
        if (c >= NativeChar('A') && c <= NativeChar('Z'))
            lower[i] = char(c - NativeChar('A') + 'a');
        else if ((c >= NativeChar('a') && c <= NativeChar('z')) ||
                 (c >= NativeChar('0') && c <= NativeChar('9')))
            lower[i] = char(c);
        else
            return Family::Other;
    }
    const std::string_view key(lower, extension.size());
    // lower_bound() gives the first entry not below the key, which need not be equal: "jpe" lands
    // on "jpeg". Hence the comparison that follows.
    const auto *found = std::lower_bound(
        std::begin(EXTENSIONS), std::end(EXTENSIONS), key,
        [](const Extension &entry, std::string_view wanted) { return entry.text < wanted; });
    return found != std::end(EXTENSIONS) && found->text == key ? found->family : Family::Other;
}

QString family_name(Family family)
{
    // There is no default label, so a compiler can warn when a new family is left out.
    switch (family) {
    case Family::Images:
        return QStringLiteral("Images");
    case Family::Videos:
        return QStringLiteral("Vidéos");
    case Family::Audio:
        return QStringLiteral("Audio");
    case Family::Archives:
        return QStringLiteral("Archives");
    case Family::Documents:
        return QStringLiteral("Documents");
    case Family::Code:
        return QStringLiteral("Code");
    case Family::Programs:
        return QStringLiteral("Programmes");
    case Family::Other:
        break;
    }
    return QStringLiteral("Autres");
}

std::array<std::uint64_t, FAMILY_COUNT> family_totals(const SizeTree &tree, std::uint32_t folder)
{
    return tree.families(folder);
}

// ---- layout -----------------------------------------------------------------------------------

std::vector<QRectF> squarify(std::span<const std::uint64_t> sizes, const QRectF &area,
                             double smallest_area, std::uint64_t rest)
{
    // Results keep the positions of `sizes`; what is not placed stays an empty rectangle. The
    // sizes must come largest first, because a row is judged by its first and latest items and the
    // layout stops at the first one too small.
    std::vector<QRectF> rects(sizes.size());
    // `rest` stands for bytes that get no rectangle; counting them leaves their share of the area
    // free.
    double total = double(rest);
    for (const std::uint64_t size : sizes)
        total += double(size);
    if (total <= 0 || area.width() <= 0 || area.height() <= 0)
        return rects;
    // Area per byte. Everything below is reckoned in areas, so the rectangles fill the space in
    // proportion.
    const double scale = area.width() * area.height() / total;
    double x = area.x(), y = area.y(), width = area.width(), height = area.height();
    std::size_t i = 0;
    while (i < sizes.size()) {
        const double first = double(sizes[i]) * scale;
        if (first <= 0 || first < smallest_area)
            break;
        // A row along the shorter side grows while its worst aspect ratio improves.
        const double side = std::min(width, height);
        // A row of area `grown` is grown / side thick, and an item of area s in it is s * side /
        // grown long. The squared side serves both ratios below.
        const double side2 = side * side;
        double row = 0, worst = std::numeric_limits<double>::infinity();
        std::size_t end = i;
        while (end < sizes.size()) {
            const double s = double(sizes[end]) * scale;
            if (s <= 0 || s < smallest_area)
                break;
            const double grown = row + s;
            // The first item is the largest and s the smallest, so one of them has the worst
            // ratio. In a 6 by 4 area with areas 6, 6, 4 and so on, the row's worst goes 2.67,
            // 1.5, then 4: it closes with two items, each 3 by 2.
            const double ratio =
                std::max(side2 * first / (grown * grown), grown * grown / (side2 * s));
            // The first item is never refused here, so each row places at least one and the outer
            // loop moves on.
            if (end > i && ratio > worst)
                break;
            row = grown;
            worst = ratio;
            ++end;
        }
        const double thickness = row / side;
        double along = 0;
        // True only if nothing with a size remains. When the loop stops at items below
        // `smallest_area`, or `rest` holds a share, the free area must stay free.
        const bool last_row = rest == 0 && (end == sizes.size() || double(sizes[end]) * scale <= 0);
        for (std::size_t k = i; k < end; ++k) {
            const double length = double(sizes[k]) * scale / thickness;
            // In a wide area the row is a column at the left, filled downwards; in a tall one it
            // is a band along the top, filled to the right.
            if (width >= height)
                rects[k] = QRectF(x, y + along, thickness, length);
            else
                rects[k] = QRectF(x + along, y, length, thickness);
            along += length;
        }
        if (last_row && end > i) {
            // The last row takes what rounding left of the area.
            QRectF &closing = rects[end - 1];
            if (width >= height)
                closing.setBottom(y + height);
            else
                closing.setRight(x + width);
        }
        // Cuts the finished row off the free area. The lower bound of 0 catches a rounding error
        // that would make a side negative.
        if (width >= height) {
            x += thickness;
            width = std::max(0.0, width - thickness);
        } else {
            y += thickness;
            height = std::max(0.0, height - thickness);
        }
        i = end;
    }
    return rects;
}

namespace {

// The children of a folder too small to draw one by one, gathered into one area.
struct Gathered
{
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::array<std::uint64_t, FAMILY_COUNT> families{};

    // A folder is added from its ready-made totals, without visiting what lies below. Both
    // branches count files that have a size: Layout::folder() leaves out empty children
    // beforehand.
    void add(const SizeTree &tree, std::uint32_t index)
    {
        const SizeTree::Node &node = tree.node(index);
        bytes += node.size;
        if (node.folder) {
            const SizeTree::Totals &below = tree.totals(index);
            files += below.files;
            for (std::size_t f = 0; f < families.size(); ++f)
                families[f] += below.families[f];
        } else {
            ++files;
            families[std::size_t(family_of(tree.name(index)))] += node.size;
        }
    }
    // The array is indexed by Family, so the position of the largest sum is the family itself. Of
    // equal sums the first wins.
    Family main_family() const
    {
        return Family(std::max_element(families.begin(), families.end()) - families.begin());
    }
};

struct Layout
{
    const SizeTree &tree;
    const MapMetrics &metrics;
    std::vector<MapCell> &cells;

    // Stands for the gathered area among a folder's children.
    static constexpr std::uint32_t GATHERED = SizeTree::NONE;
    // Rounds of moving the rectangles that came out too thin into the gathered area; what is
    // still too thin after them is left undrawn, a sliver of its folder.
    static constexpr int ROUNDS = 3;

    bool too_thin(const QRectF &rect) const
    {
        return rect.width() < metrics.smallest || rect.height() < metrics.smallest;
    }

    // Lays out the children of one folder in `area` and goes down into the sub-folders. A folder's
    // cell is appended before those inside it, so drawing the cells in order puts the inner ones
    // on top.
    void folder(std::uint32_t index, const QRectF &area, std::uint16_t depth)
    {
        const SizeTree::Node &node = tree.node(index);
        const double smallest = metrics.smallest;
        // Children too small for a rectangle whatever the layout are gathered before sorting;
        // empty ones take no room at all.
        const double scale = node.size ? area.width() * area.height() / double(node.size) : 0;
        Gathered gathered;
        std::vector<std::uint32_t> drawn;
        for (std::uint32_t i = node.first_child; i < node.first_child + node.child_count; ++i) {
            const std::uint64_t size = tree.node(i).size;
            if (size == 0)
                continue;
            // A rectangle with less area than a square of side `smallest` must have one side below
            // it. With `smallest` at 4 and 0.01 of area per byte, files under 1600 bytes are
            // gathered.
            if (double(size) * scale >= smallest * smallest)
                drawn.push_back(i);
            else
                gathered.add(tree, i);
        }
        // squarify() needs the largest first. Equal sizes are ordered by index, so the same tree
        // gives the same map each time.
        std::sort(drawn.begin(), drawn.end(), [this](std::uint32_t a, std::uint32_t b) {
            const std::uint64_t x = tree.node(a).size, y = tree.node(b).size;
            return x != y ? x > y : a < b;
        });
        std::vector<std::uint32_t> items;
        std::vector<std::uint64_t> sizes;
        std::vector<QRectF> rects;
        // Each round lays everything out and moves what came out too thin into the gathered area.
        // That changes the sizes, so another layout is needed, until nothing moves or the rounds
        // run out.
        for (int round = 1;; ++round) {
            // The gathered area takes its place among the others by its size.
            items = drawn;
            // Inserted before the first smaller item, which keeps the sizes in descending order.
            if (gathered.bytes)
                items.insert(std::find_if(items.begin(), items.end(),
                                          [&](std::uint32_t i) {
                                              return tree.node(i).size < gathered.bytes;
                                          }),
                             GATHERED);
            sizes.clear();
            for (const std::uint32_t item : items)
                sizes.push_back(item == GATHERED ? gathered.bytes : tree.node(item).size);
            rects = squarify(sizes, area);
            // Left before anything is moved, so that `items` and `rects` still match for the
            // drawing below.
            if (round == ROUNDS)
                break;
            const std::size_t before = drawn.size();
            // Refilled in the order of `items`, so it stays sorted without a second sort.
            drawn.clear();
            for (std::size_t k = 0; k < items.size(); ++k) {
                if (items[k] == GATHERED)
                    continue;
                if (too_thin(rects[k]))
                    gathered.add(tree, items[k]);
                else
                    drawn.push_back(items[k]);
            }
            if (drawn.size() == before)
                break;
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const QRectF &rect = rects[k];
            // Beside a much larger file, the small ones keep their sliver of colour.
            if (items[k] == GATHERED ? rect.width() < 1 || rect.height() < 1 : too_thin(rect))
                continue;
            MapCell cell;
            cell.rect = rect;
            cell.depth = depth;
            if (items[k] == GATHERED) {
                // The gathered cell stands for many children, so it names the folder that holds
                // them; the `gathered` flag tells it from that folder's own cell.
                cell.node = index;
                cell.family = gathered.main_family();
                cell.gathered = true;
                cell.gathered_files = gathered.files;
                cell.gathered_bytes = gathered.bytes;
                cells.push_back(cell);
                continue;
            }
            const std::uint32_t child = items[k];
            cell.node = child;
            cell.folder = tree.node(child).folder;
            if (!cell.folder) {
                cell.family = family_of(tree.name(child));
                cells.push_back(cell);
                continue;
            }
            const double frame = metrics.frame;
            // A header is given only where it leaves room for content. With a header of 20 and a
            // frame of 2, the rectangle must be at least 44 high and 60 wide, and the inner area
            // then starts 22 below its top.
            cell.header = rect.height() >= 2 * metrics.header + 2 * frame &&
                          rect.width() >= 3 * metrics.header;
            cells.push_back(cell);
            QRectF inner =
                rect.adjusted(frame, frame + (cell.header ? metrics.header : 0), -frame, -frame);
            // Stops where no child could reach the smallest side, including when the frame has
            // used up the whole rectangle. The depth test keeps the 16-bit counter from wrapping.
            if (inner.width() >= smallest && inner.height() >= smallest &&
                depth < std::numeric_limits<std::uint16_t>::max())
                this->folder(child, inner, std::uint16_t(depth + 1));
        }
    }
};

} // namespace

// Returns the cells for what lies inside `shown`, whose direct children have depth 0; the folder
// itself gets no cell.
std::vector<MapCell> lay_out_map(const SizeTree &tree, std::uint32_t shown, const QRectF &area,
                                 const MapMetrics &metrics)
{
    std::vector<MapCell> cells;
    // The index is checked before the node is read; one out of range, or that of a file, gives an
    // empty map.
    if (shown >= tree.count() || !tree.node(shown).folder)
        return cells;
    Layout layout{tree, metrics, cells};
    layout.folder(shown, area, 0);
    return cells;
}

} // namespace files
