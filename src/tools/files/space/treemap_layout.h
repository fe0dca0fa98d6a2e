#pragma once

#include "tools/files/space/file_kinds.h"
#include "tools/files/space/size_tree.h"

#include <QRectF>

#include <cstdint>
#include <span>
#include <vector>

// The map of a size tree: nested rectangles whose areas follow the sizes.
namespace files {

// Squarified rectangles for `sizes`, given largest first, filling `area`: rectangle i has an
// area proportional to sizes[i], in the same order. Sizes of 0 get an empty rectangle, and so
// do the sizes from the first whose area would fall under `smallest_area`. `rest` counts bytes
// that take their share of the area without a rectangle (sizes left out by the caller).
std::vector<QRectF> squarify(std::span<const std::uint64_t> sizes, const QRectF &area,
                             double smallest_area = 0, std::uint64_t rest = 0);

struct MapMetrics
{
    double header = 16;  // height of a folder's name strip
    double frame = 1;    // width of a folder's frame
    double smallest = 3; // rectangles narrower or lower than this are left to their folder
};

struct MapCell
{
    QRectF rect;
    std::uint32_t node = 0;
    std::uint16_t depth = 0; // 0: a child of the folder shown
    Family family = Family::Other;
    bool folder = false;
    bool header = false; // a folder with room for its name strip
    // The files of the folder `node` too small to draw one by one (with its sub-folders too
    // small to draw), as one area in the colour of their main family.
    bool gathered = false;
    std::uint64_t gathered_files = 0;
    std::uint64_t gathered_bytes = 0;
};

// The map of `shown` over `area`: each child of it, and inside each folder its own children,
// down to the smallest rectangles. Parents come before their children; children of a folder
// come largest first, equal sizes in the tree's order, with the area of its gathered small
// files among them by its size: every folder's area is filled in proportion to what it holds.
std::vector<MapCell> lay_out_map(const SizeTree &tree, std::uint32_t shown, const QRectF &area,
                                 const MapMetrics &metrics = {});

} // namespace files
