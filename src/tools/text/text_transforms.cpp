#include "tools/text/text_transforms.h"

#include "common/unicode_text.h"

#include <array>
#include <cstdint>

namespace text {

namespace {

// One byte per code unit up to the last whitespace character, U+3000, and a zero for all those
// above: the counts test every unit of the text, and a lookup beats the chain of comparisons.
constexpr char16_t LAST_SPACE = 0x3000;
using SpaceTable = std::array<std::uint8_t, LAST_SPACE + 2>;

const SpaceTable &space_table()
{
    static const SpaceTable table = [] {
        SpaceTable built{};
        for (char16_t u = 0; u <= LAST_SPACE; ++u)
            built[u] = unicode::is_whitespace(u);
        return built;
    }();
    return table;
}

inline std::uint8_t space_flag(const SpaceTable &table, char16_t u)
{
    return table[u <= LAST_SPACE ? u : LAST_SPACE + 1];
}

} // namespace

QString clean_spaces(const QString &text)
{
    const qsizetype length = text.size();
    const auto *source = reinterpret_cast<const char16_t *>(text.utf16());
    // Whitespace characters are all below U+10000 and no surrogate is one, so code units can be
    // tested one by one.
    const SpaceTable &spaces = space_table();
    QString result(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype size = 0;
    qsizetype i = 0;
    while (i < length) {
        while (i < length && space_flag(spaces, source[i]))
            ++i;
        if (i == length)
            break;
        if (size > 0)
            out[size++] = u' ';
        while (i < length && !space_flag(spaces, source[i]))
            out[size++] = source[i++];
    }
    result.truncate(size);
    return result;
}

std::int64_t count_characters(const QString &text)
{
    const qsizetype length = text.size();
    const auto *source = reinterpret_cast<const char16_t *>(text.utf16());
    // A surrogate pair is one code point: count the trail units that complete one.
    std::int64_t pairs = 0;
    for (qsizetype i = 1; i < length; ++i)
        pairs += (source[i] & 0xFC00) == 0xDC00 && (source[i - 1] & 0xFC00) == 0xD800;
    return std::int64_t(length) - pairs;
}

std::int64_t count_words(const QString &text)
{
    const qsizetype length = text.size();
    const auto *source = reinterpret_cast<const char16_t *>(text.utf16());
    const SpaceTable &spaces = space_table();
    // A word starts at each non-whitespace unit that follows whitespace or the start.
    std::int64_t words = 0;
    std::uint8_t after_space = 1;
    for (qsizetype i = 0; i < length; ++i) {
        const std::uint8_t space = space_flag(spaces, source[i]);
        words += after_space & (space ^ 1);
        after_space = space;
    }
    return words;
}

} // namespace text
