// An empty ICU common-data package, exported under the name ICU's library looks for: the
// program only uses the case mappings and character properties compiled into that library, so
// the portable zip ships this in place of the 30 MB data library. A lookup that needs data
// fails as ICU reports missing data (U_MISSING_RESOURCE_ERROR), never worse.
#include <cstdint>

#ifndef TAVRENDO_ICU_DATA_ENTRY
#error "TAVRENDO_ICU_DATA_ENTRY names the data symbol, icudt<major>_dat"
#endif

#ifdef _WIN32
#define TAVRENDO_EXPORT __declspec(dllexport)
#else
#define TAVRENDO_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The layout of ICU's common-data header (MappedData, then UDataInfo), then an empty table
// of contents.
struct alignas(16) EmptyPackage
{
    std::uint16_t header_size;
    std::uint8_t magic1, magic2;
    struct
    {
        std::uint16_t size, reserved_word;
        std::uint8_t is_big_endian, charset_family, sizeof_uchar, reserved_byte;
        std::uint8_t data_format[4], format_version[4], data_version[4];
    } info;
    char padding[8];
    std::uint32_t count, reserved;
    struct
    {
        std::uint32_t name_offset, data_offset;
    } toc[1];
    std::int32_t fake_name_and_data[4];
};

} // namespace

extern "C" TAVRENDO_EXPORT const EmptyPackage TAVRENDO_ICU_DATA_ENTRY = {
    32,
    0xda,
    0x27,
    {20,
     0,
     0 /* little-endian */,
     0 /* ASCII */,
     2,
     0,
     {'C', 'm', 'n', 'D'},
     {1, 0, 0, 0},
     {0, 0, 0, 0}},
    {},
    0,
    0,
    {{0, 0}},
    {0, 0, 0, 0},
};
