/*
 * Sorts files into broad families by the extension of their name alone, without opening them. A
 * name is cut at its last dot, lowered to plain ASCII and looked up by binary search in a constant
 * table; whatever fails on the way counts as Other. The family then serves as the key for display
 * names and as the index into the per-folder totals read from the size tree.
 */
#include "tools/files/space/file_kinds.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace files {

namespace {

// One row of the table. The text has to be lower-case ASCII letters and digits, without the dot
// and no longer than the buffer in family_of, or no file name can ever match it.
struct Extension
{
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

// Only the last extension counts: "photo.JPG" gives "jpg" and Images, "backup.tar.gz" gives "gz"
// and Archives. There is no failure result; an unknown or unusable extension yields Other.
Family family_of(NativeName file_name)
{
    const std::size_t dot = file_name.rfind(NativeChar('.'));
    // Covers names without a dot, names whose only dot comes first, such as ".profile", and names
    // ending in a dot. It also guarantees that the extension below has at least one character.
    if (dot == NativeName::npos || dot == 0 || dot + 1 == file_name.size())
        return Family::Other;
    const NativeName extension = file_name.substr(dot + 1);
    // Longer than the longest entry in the table, "appimage" with 8 characters. An extension of
    // more than 12 is turned away before the copy, which keeps the loop inside the buffer; a
    // longer table entry would need a larger one.
    char lower[12];
    if (extension.size() > sizeof lower)
        return Family::Other;
    // Lowering by hand does not depend on the locale and works whatever the width of NativeChar.
    // Since other characters end the search at once, the narrowing to char cannot turn a wide
    // character into a matching letter.
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const auto c = extension[i];
        if (c >= NativeChar('A') && c <= NativeChar('Z'))
            lower[i] = char(c - NativeChar('A') + 'a');
        else if ((c >= NativeChar('a') && c <= NativeChar('z')) ||
                 (c >= NativeChar('0') && c <= NativeChar('9')))
            lower[i] = char(c);
        else
            return Family::Other;
    }
    // The buffer has no terminating zero, so the length is passed along.
    const std::string_view key(lower, extension.size());
    // Finds the first entry not less than the key, comparing characters by value, so digits sort
    // before letters. A new entry put in the wrong place could make itself or others impossible to
    // find.
    const auto *found = std::lower_bound(
        std::begin(EXTENSIONS), std::end(EXTENSIONS), key,
        [](const Extension &entry, std::string_view wanted) { return entry.text < wanted; });
    // The position found is only a candidate: "jpx" stops at "js" and "zzz" at the end of the
    // table, and both give Other. The end has to be tested before the entry is read.
    return found != std::end(EXTENSIONS) && found->text == key ? found->family : Family::Other;
}

// These are the names shown in the legend. A value outside the listed cases gets the name of
// Other, in step with theme::family_color.
QString family_name(Family family)
{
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

// The result is indexed by the integer value of Family, with sizes in bytes. The folder index goes
// to the tree unchecked, so callers must pass a node of that same tree.
std::array<std::uint64_t, FAMILY_COUNT> family_totals(const SizeTree &tree, std::uint32_t folder)
{
    return tree.families(folder);
}

} // namespace files
