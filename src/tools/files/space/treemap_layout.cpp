/*
 * Lays out a folder of a size tree as a flat list of nested rectangles. lay_out_map checks the
 * starting node and passes the output list to Layout, which handles one folder per call: it sets
 * aside children too small to draw, sorts the others, lets squarify divide the area, and calls
 * itself for sub-folders with the area inside their frame. What is set aside collects in a
 * Gathered record, which takes its share of the area like one more child. squarify knows nothing
 * of the tree and relies on sizes in descending order.
 */
#include "tools/files/space/treemap_layout.h"

#include <algorithm>
#include <array>
#include <limits>

namespace files {

// Each row takes a strip off the free area, and the next row works on what is left. Sizes 3 and 1
// over 4 by 2 become areas 6 and 2: the first alone has ratio 1.5, adding the second would give 8,
// so the row closes at 3 by 2 and the second size fills the remaining 1 by 2.
std::vector<QRectF> squarify(std::span<const std::uint64_t> sizes, const QRectF &area,
                             double smallest_area, std::uint64_t rest)
{
    std::vector<QRectF> rects(sizes.size());
    double total = double(rest);
    for (const std::uint64_t size : sizes)
        total += double(size);
    if (total <= 0 || area.width() <= 0 || area.height() <= 0)
        return rects;
    const double scale = area.width() * area.height() / total;
    double x = area.x(), y = area.y(), width = area.width(), height = area.height();
    std::size_t i = 0;
    while (i < sizes.size()) {
        // The inner loop repeats this test, so a size accepted here is placed and every turn
        // advances. Stopping at the first refusal is enough only because the sizes descend.
        const double first = double(sizes[i]) * scale;
        if (first <= 0 || first < smallest_area)
            break;
        // A row along the shorter side grows while its worst aspect ratio improves.
        const double side = std::min(width, height);
        const double side2 = side * side;
        double row = 0, worst = std::numeric_limits<double>::infinity();
        std::size_t end = i;
        while (end < sizes.size()) {
            const double s = double(sizes[end]) * scale;
            if (s <= 0 || s < smallest_area)
                break;
            const double grown = row + s;
            // Thickness over length is the row's area squared over side2 times the member's area.
            // Only the largest member (first) and the smallest (s) can be the worst, so two terms
            // cover the row.
            const double ratio =
                std::max(side2 * first / (grown * grown), grown * grown / (side2 * s));
            if (end > i && ratio > worst)
                break;
            row = grown;
            worst = ratio;
            ++end;
        }
        const double thickness = row / side;
        double along = 0;
        const bool last_row = rest == 0 && (end == sizes.size() || double(sizes[end]) * scale <= 0);
        for (std::size_t k = i; k < end; ++k) {
            const double length = double(sizes[k]) * scale / thickness;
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

    // A folder brings its ready Totals, so nothing below it is walked again. A file counts as one
    // without a look at its size, which matches Totals::files because the caller has already
    // skipped empty children.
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
            // Less area than this is bound to be too thin one way or the other. For 6,000,000
            // bytes on 300 by 200 and a smallest of 3, a child of 1,000 bytes gets area 10 and is
            // tried; one of 800 gets 8 and is gathered.
            if (double(size) * scale >= smallest * smallest)
                drawn.push_back(i);
            else
                gathered.add(tree, i);
        }
        // squarify needs the largest first. std::sort may reorder equals, so the index decides
        // between them and the same tree gives the same map.
        std::sort(drawn.begin(), drawn.end(), [this](std::uint32_t a, std::uint32_t b) {
            const std::uint64_t x = tree.node(a).size, y = tree.node(b).size;
            return x != y ? x > y : a < b;
        });
        std::vector<std::uint32_t> items;
        std::vector<std::uint64_t> sizes;
        std::vector<QRectF> rects;
        for (int round = 1;; ++round) {
            // The gathered area takes its place among the others by its size.
            items = drawn;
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
            // Leaves before moving anything, because the cells below need items, rects and
            // gathered to describe the same layout. The other exit keeps them in step too: no
            // child moved in that round. After a move the gathered area has grown, so everything
            // is laid out again.
            if (round == ROUNDS)
                break;
            const std::size_t before = drawn.size();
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
                // Gathered files have no node of their own, so the cell names the folder that
                // holds them.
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
            // With the default metrics a header needs a height of 34 and a width of 48; at 34 the
            // inside is left 34 - 17 - 1 = 16 high.
            cell.header = rect.height() >= 2 * metrics.header + 2 * frame &&
                          rect.width() >= 3 * metrics.header;
            cells.push_back(cell);
            QRectF inner =
                rect.adjusted(frame, frame + (cell.header ? metrics.header : 0), -frame, -frame);
            // A folder too small inside keeps its own cell and is not entered. The depth test
            // keeps depth + 1 from wrapping round to 0.
            if (inner.width() >= smallest && inner.height() >= smallest &&
                depth < std::numeric_limits<std::uint16_t>::max())
                this->folder(child, inner, std::uint16_t(depth + 1));
        }
    }
};

} // namespace

std::vector<MapCell> lay_out_map(const SizeTree &tree, std::uint32_t shown, const QRectF &area,
                                 const MapMetrics &metrics)
{
    std::vector<MapCell> cells;
    // A file or an index past the end gives an empty map. The folder shown gets no cell itself.
    if (shown >= tree.count() || !tree.node(shown).folder)
        return cells;
    Layout layout{tree, metrics, cells};
    layout.folder(shown, area, 0);
    return cells;
}

} // namespace files
