#pragma once

#include "tools/files/space/size_tree.h"

#include <QString>

#include <array>
#include <cstdint>
#include <tuple>

namespace files {

// The families of files on the map, by extension.
enum class Family : std::uint8_t {
    Images,
    Videos,
    Audio,
    Archives,
    Documents,
    Code,
    Programs,
    Other
};
inline constexpr int FAMILY_COUNT = 8;
static_assert(FAMILY_COUNT == std::tuple_size_v<decltype(SizeTree::Totals::families)>);

Family family_of(NativeName file_name);
// "Images", "Vidéos", "Audio", "Archives", "Documents", "Code", "Programmes", "Autres"
QString family_name(Family family);

// The total size of each family under `folder`.
std::array<std::uint64_t, FAMILY_COUNT> family_totals(const SizeTree &tree, std::uint32_t folder);

} // namespace files
