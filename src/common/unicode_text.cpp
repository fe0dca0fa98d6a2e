/*
 * Maps case, strips accents, compares and classifies Unicode text on top of ICU. The three case
 * conversions share one template, which handles ASCII directly and looks up every other character
 * in a table of 256-code-point pages. A page is built on first use, published through an atomic
 * pointer and then kept for the life of the process, so threads read the shared table without a
 * lock. Accent stripping and the loose key don't use the table: they pass whole strings to ICU's
 * normalizer and lower-casing.
 */
#include "common/unicode_text.h"

#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace unicode {

namespace {

// Case data of one block of 256 code points, read from ICU the first time a text uses the block:
// asking ICU for each character of a multi-megabyte text would cost far more than the mapping.
enum Mapping { UPPER, LOWER, TITLE };
// Bits that can be set together: a character may be both cased and case-ignorable.
enum Flag : std::uint8_t { CASED = 1, IGNORABLE = 2 };

// A mapping entry is the mapped code point, or EXPANDED | length << 24 | offset into `extra`
// when a character maps to several (full mappings have at most three, all below U+10000).
constexpr std::uint32_t EXPANDED = 0x8000'0000u;

// Filled completely before it is published and never changed afterwards, which is what lets
// readers use it without a lock.
struct Page
{
    std::array<std::uint8_t, 256> flags{};
    // Indexed by Mapping first, then by the low eight bits of the code point.
    std::array<std::array<std::uint32_t, 256>, 3> map{};
    std::u16string extra;
};

constexpr std::size_t PAGE_COUNT = 0x110000 / 256;
// Null until the block is first used. A stored pointer is never replaced or freed, so references
// to a page stay valid.
std::array<std::atomic<const Page *>, PAGE_COUNT> pages{};

// Full mappings of one code point under the root rules. The title-case map takes the whole
// string as one word, titlecases its first character whatever it is and lowercases nothing.
class IcuMappings
{
public:
    IcuMappings()
    {
        UErrorCode status = U_ZERO_ERROR;
        title_map.adoptInstead(ucasemap_open(
            "",
            U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT | U_TITLECASE_NO_LOWERCASE,
            &status));
        // Without the title map, of() reports an error for TITLE and gives the character back
        // unchanged; the other two mappings still work.
        if (U_FAILURE(status))
            title_map.adoptInstead(nullptr);
    }

    std::u16string of(Mapping which, char32_t c) const
    {
        // Two units hold any code point. A lone surrogate is appended as the single unit it is.
        char16_t source[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, c);
        char16_t result[8];
        UErrorCode status = U_ZERO_ERROR;
        int32_t size = 0;
        if (which == UPPER)
            size = u_strToUpper(result, 8, source, length, "", &status);
        else if (which == LOWER)
            size = u_strToLower(result, 8, source, length, "", &status);
        else if (title_map.isValid())
            size = ucasemap_toTitle(title_map.getAlias(), result, 8, source, length, &status);
        else
            status = U_INTERNAL_PROGRAM_ERROR;
        // A failed or empty mapping falls back to the character itself, so the result is never
        // empty and build_page can always decode a first code point from it.
        if (U_FAILURE(status) || size <= 0)
            return std::u16string(source, std::size_t(length));
        return std::u16string(result, std::size_t(size));
    }

private:
    icu::LocalUCaseMapPointer title_map;
};

// Builds the table for the code points index * 256 to index * 256 + 255 and returns the page that
// ended up stored, which may be another thread's.
const Page *build_page(std::size_t index)
{
    auto page = std::make_unique<Page>();
    const IcuMappings icu;
    for (char32_t k = 0; k < 256; ++k) {
        const char32_t c = char32_t(index << 8) | k;
        page->flags[k] = (u_hasBinaryProperty(UChar32(c), UCHAR_CASED) ? CASED : 0) |
                         (u_hasBinaryProperty(UChar32(c), UCHAR_CASE_IGNORABLE) ? IGNORABLE : 0);
        // Characters that no case mapping changes keep themselves as entry, which spares three ICU
        // calls each.
        const bool changes = u_hasBinaryProperty(UChar32(c), UCHAR_CHANGES_WHEN_CASEMAPPED);
        for (Mapping which : {UPPER, LOWER, TITLE}) {
            std::uint32_t entry = c;
            if (changes) {
                const std::u16string mapped = icu.of(which, c);
                std::int32_t i = 0;
                UChar32 first = 0;
                U16_NEXT(mapped.data(), i, std::int32_t(mapped.size()), first);
                // The first code point used up the whole string, so the mapping is a single
                // character and fits in the entry. Otherwise the units go to `extra`: in block 0,
                // "ß" is the first to expand, so its upper-case "SS" is stored at offset 0 as
                // 0x82000000 and its title-case "Ss" at offset 2 as 0x82000002.
                if (i == std::int32_t(mapped.size())) {
                    entry = std::uint32_t(first);
                } else {
                    entry = EXPANDED | std::uint32_t(mapped.size()) << 24 |
                            std::uint32_t(page->extra.size());
                    page->extra += mapped;
                }
            }
            page->map[which][k] = entry;
        }
    }
    const Page *built = page.release();
    const Page *expected = nullptr;
    // Two threads may build the same page; the first one stored wins and the other is dropped.
    if (!pages[index].compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
        // The failed exchange has put the winner's pointer in `expected`; nobody else has seen
        // `built`, so it can be deleted.
        delete built;
        return expected;
    }
    return built;
}

// `c` must be at most U+10FFFF, as the index isn't checked. The acquire load pairs with the
// exchange in build_page, so a non-null pointer shows a fully written page.
inline const Page &page_of(char32_t c)
{
    const std::size_t index = c >> 8;
    const Page *page = pages[index].load(std::memory_order_acquire);
    return page ? *page : *build_page(index);
}

inline std::uint8_t flags_of(char32_t c)
{
    return page_of(c).flags[c & 0xFF];
}

inline bool is_space_unit(char16_t u)
{
    // Up to U+0020, the last test accepts U+001C to U+001F.
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D) || u >= 0x1C;
    if (u < 0x85 || u > 0x3000)
        return false;
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 ||
           u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

inline bool is_ascii_upper(char16_t u)
{
    // Below 'A' the subtraction wraps to a large unsigned value, so one comparison checks both
    // ends: '@' gives 0xFFFF.
    return char16_t(u - u'A') < 26;
}

inline bool is_ascii_lower(char16_t u)
{
    return char16_t(u - u'a') < 26;
}

// A growing UTF-16 buffer written through a raw pointer; the QString is cut to size at the end.
class Output
{
public:
    explicit Output(qsizetype expected) : text(expected + 16, Qt::Uninitialized)
    {
        data = reinterpret_cast<char16_t *>(text.data());
        capacity = text.size();
    }

    // Room for `units` more code units.
    void reserve(qsizetype units)
    {
        // The put methods don't check for room, so reserve() must come before them with at least
        // the units they will write.
        if (capacity - size >= units)
            return;
        capacity = std::max(capacity + capacity / 2, size + units + 64);
        text.resize(capacity);
        // Resizing may move the text, so the raw pointer has to be fetched again.
        data = reinterpret_cast<char16_t *>(text.data());
    }

    void put(char16_t unit) { data[size++] = unit; }

    void put_code_point(char32_t c)
    {
        if (c < 0x10000) {
            data[size++] = char16_t(c);
        } else {
            data[size++] = char16_t(U16_LEAD(c));
            data[size++] = char16_t(U16_TRAIL(c));
        }
    }

    // `page` must be the one `entry` was read from, since the offset points into that page's
    // `extra`.
    void put_mapping(const Page &page, std::uint32_t entry)
    {
        if (!(entry & EXPANDED)) {
            put_code_point(entry);
            return;
        }
        const std::size_t length = (entry >> 24) & 0x7F;
        const std::size_t offset = entry & 0xFF'FFFF;
        for (std::size_t k = 0; k < length; ++k)
            data[size++] = page.extra[offset + k];
    }

    QString finish()
    {
        // Drops the unwritten tail. The text is moved out, so the object must not be written to
        // after this.
        text.truncate(size);
        return std::move(text);
    }

private:
    QString text;
    char16_t *data = nullptr;
    qsizetype capacity = 0;
    qsizetype size = 0;
};

// Final_Sigma: a cased character before the sigma, case-ignorable ones skipped, and none after
// it. A character that is both cased and case-ignorable (U+0345, modifier letters) counts as
// cased, as the condition's definition reads.
// 1 for a cased character, -1 for a case-ignorable one that the search walks past, 0 otherwise.
int cased_step(char32_t c)
{
    const std::uint8_t flags = flags_of(c);
    if (flags & CASED)
        return 1;
    return flags & IGNORABLE ? -1 : 0;
}

// Searches backwards from `start`, the offset of the sigma itself. Reaching the beginning of the
// text counts as no cased character.
bool preceded_by_cased(const char16_t *source, qsizetype start)
{
    for (std::int32_t i = std::int32_t(start); i > 0;) {
        UChar32 c = 0;
        U16_PREV(source, 0, i, c);
        if (const int step = cased_step(char32_t(c)); step >= 0)
            return step == 1;
    }
    return false;
}

// The same search forwards, from `end`, the offset just past the sigma.
bool followed_by_cased(const char16_t *source, qsizetype length, qsizetype end)
{
    for (std::int32_t i = std::int32_t(end); i < length;) {
        UChar32 c = 0;
        U16_NEXT(source, i, std::int32_t(length), c);
        if (const int step = cased_step(char32_t(c)); step >= 0)
            return step == 1;
    }
    return false;
}

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t SMALL_SIGMA = 0x03C3;
constexpr char32_t FINAL_SIGMA = 0x03C2;

enum class Mode { Upper, Lower, Title };

// Reads from `text` and writes to a separate buffer, so the sigma search sees the original
// characters on both sides. `after_cased` tells whether the character just read was cased, and
// only title case depends on it: in "3rd" the digit clears it, so "r" becomes "R", which sets it
// and leaves "d" in lower case.
template <Mode mode> QString map_case(const QString &text)
{
    const qsizetype length = text.size();
    // Offsets past 2^31 units would overflow ICU's macros; no text area holds that much.
    if (length == 0 || length > qsizetype(INT32_MAX) - 64)
        return text;
    const auto *source = reinterpret_cast<const char16_t *>(text.utf16());
    Output out(length + length / 16);
    bool after_cased = false;
    qsizetype i = 0;
    while (i < length) {
        const char16_t unit = source[i];
        if (unit < 0x80) {
            out.reserve(1);
            const bool upper = is_ascii_upper(unit);
            const bool lower = is_ascii_lower(unit);
            const bool to_lower = mode == Mode::Lower || (mode == Mode::Title && after_cased);
            if (to_lower)
                out.put(upper ? char16_t(unit + 32) : unit);
            else
                out.put(lower ? char16_t(unit - 32) : unit);
            // Letters are the only cased characters in ASCII, so this needs no page lookup.
            after_cased = upper || lower;
            ++i;
            continue;
        }
        const qsizetype start = i;
        std::int32_t next = std::int32_t(i);
        UChar32 decoded = 0;
        U16_NEXT(source, next, std::int32_t(length), decoded);
        const char32_t c = char32_t(decoded);
        i = next;
        const Page &page = page_of(c);
        const std::size_t k = c & 0xFF;
        Mapping which = mode == Mode::Upper ? UPPER : LOWER;
        if (mode == Mode::Title && !after_cased)
            which = TITLE;
        // Enough for one step: a surrogate pair takes two units, an expansion at most three.
        out.reserve(4);
        if (which == LOWER && c == CAPITAL_SIGMA) {
            // `after_cased` can't replace the backward search: it knows only the character just
            // before, while the rule looks past case-ignorable ones.
            const bool final =
                preceded_by_cased(source, start) && !followed_by_cased(source, length, i);
            out.put_code_point(final ? FINAL_SIGMA : SMALL_SIGMA);
        } else {
            out.put_mapping(page, page.map[which][k]);
        }
        after_cased = page.flags[k] & CASED;
    }
    return out.finish();
}

// Decomposes (NFD) or composes (NFC) the text, and returns it unchanged when ICU fails. ICU owns
// the normalizer instance, so it isn't deleted here.
QString normalize(const QString &text, bool decompose)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *normalizer = decompose ? icu::Normalizer2::getNFDInstance(status)
                                                   : icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text;
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(text.utf16()),
                                    int32_t(text.size()));
    const icu::UnicodeString result = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    return QString(reinterpret_cast<const QChar *>(result.getBuffer()), result.length());
}

} // namespace

QString full_lower(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    std::vector<UChar> buffer(size_t(text.size()) + 16);
    for (;;) {
        // Reset on each pass, because ICU functions do nothing when given a status that already
        // holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strToLower(buffer.data(), int32_t(buffer.size()), source,
                                      int32_t(text.size()), "", &status);
        // On overflow ICU returns the length it needs, so the second pass has a large enough
        // buffer.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            buffer.resize(size_t(length));
            continue;
        }
        if (U_FAILURE(status))
            return text;
        return QString(reinterpret_cast<const QChar *>(buffer.data()), length);
    }
}

int compare_code_points(const QString &a, const QString &b)
{
    // The last argument asks for code-point order: U+10000 sorts after U+FFFD, although its first
    // unit, 0xD800, is the smaller one.
    int result = u_strCompare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                              reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), true);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool is_whitespace(char32_t c)
{
    // The range check comes before the cast, which would otherwise cut U+10020 down to a space.
    return c < 0x10000 && is_space_unit(char16_t(c));
}

QString to_upper(const QString &text)
{
    return map_case<Mode::Upper>(text);
}

QString to_lower(const QString &text)
{
    return map_case<Mode::Lower>(text);
}

QString to_title(const QString &text)
{
    return map_case<Mode::Title>(text);
}

QString strip_accents(const QString &text)
{
    const QString decomposed = normalize(text, true);
    const auto *source = reinterpret_cast<const char16_t *>(decomposed.utf16());
    const auto length = std::int32_t(decomposed.size());
    QString kept;
    kept.reserve(decomposed.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t from = i;
        UChar32 c = 0;
        U16_NEXT(source, i, length, c);
        // Copies the whole range the character took, so both halves of a surrogate pair are kept.
        // "é" arrives here as "e" and U+0301, and only the latter is dropped.
        if (u_charType(c) != U_NON_SPACING_MARK)
            kept += decomposed.mid(from, i - from);
    }
    // Puts back together what the decomposition split without leaving a nonspacing mark, such as
    // Korean syllables.
    return normalize(kept, false);
}

QString loose_key(const QString &text)
{
    // "Été" and "ETE" both give "ete".
    return full_lower(strip_accents(text));
}

} // namespace unicode
