/*
 * Builds sort keys that make paths compare folder by folder, and lower-cases native text without
 * damaging undecodable bytes. `order_key` turns separators into NULs, after `lower_native` on
 * Windows; `order_less` then compares two finished keys. On POSIX systems `lower_native` uses
 * `utf8_sequence` to tell valid stretches from stray bytes.
 */
#include "common/path_order.h"

#include "common/unicode_text.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>

namespace fs = std::filesystem;

namespace paths {

namespace {

using Char = platform::NativeString::value_type;

#ifndef _WIN32
// Length of the valid UTF-8 sequence that starts at `i`, or 0 for an invalid byte.
std::size_t utf8_sequence(const std::string &text, std::size_t i)
{
    // Bytes 80 to C1 and F5 to FF cannot start a sequence: they are continuation bytes, overlong
    // two-byte forms or leads beyond U+10FFFF.
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if ((byte & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    // Rejects overlong forms and encoded surrogates, which have the right bit pattern but are not
    // valid UTF-8.
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
        return 0;
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        return 0;
    return length;
}

void append_lower_utf8(std::string &out, const std::string &text, std::size_t begin,
                       std::size_t end)
{
    if (begin == end)
        return;
    // The range must be valid UTF-8: `fromUtf8` would replace a bad byte with U+FFFD and the
    // original would be lost.
    const QString run = QString::fromUtf8(text.data() + begin, qsizetype(end - begin));
    out += unicode::full_lower(run).toStdString();
}
#endif

} // namespace

bool is_separator(platform::NativeString::value_type c, platform::Os os)
{
    return c == Char('/') || (os == platform::Os::Windows && c == Char('\\'));
}

platform::NativeString lower_native(const platform::NativeString &text)
{
#ifdef _WIN32
    return unicode::full_lower(QString::fromStdWString(text)).toStdWString();
#else
    // Plain ASCII needs no decoding, so it skips the trip through QString.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        std::string out = text;
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return out;
    }
    std::string out;
    out.reserve(text.size());
    // `run` is where the valid text not yet written begins. An invalid byte flushes that text, is
    // copied as it is and moves `run` past itself: 'A' FF 'B' gives 'a' FF 'b'. The call after the
    // loop writes the last stretch.
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8_sequence(text, i);
        if (length == 0) {
            append_lower_utf8(out, text, run, i);
            out.push_back(text[i]);
            run = ++i;
        } else {
            i += length;
        }
    }
    append_lower_utf8(out, text, run, text.size());
    return out;
#endif
}

// The path text cut at its separators, each run of them one NUL, which sorts below every
// character a name can hold: comparing keys compares the parts one by one.
platform::NativeString order_key(const fs::path &path, platform::Os os)
{
    // Case is folded on Windows only; elsewhere names differing in case keep distinct keys.
    const platform::NativeString text =
        os == platform::Os::Windows ? lower_native(path.native()) : path.native();
    platform::NativeString key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_separator(text[i], os)) {
            // "a//b" and "a/b" get the same key. As NUL sorts below '-', "a/b" comes before "a-b",
            // though '/' itself sorts after '-'. A leading or trailing separator still leaves one
            // NUL.
            if (key.empty() || key.back() != Char(0))
                key.push_back(Char(0));
        } else {
            key.push_back(text[i]);
        }
    }
    return key;
}

// Code-point order: UTF-8 bytes compare in that order already; UTF-16 units need the surrogates
// moved above U+E000..U+FFFF.
bool order_less(const platform::NativeString &a, const platform::NativeString &b)
{
#ifdef _WIN32
    // E000..FFFF moves down to D800..F7FF and the surrogates D800..DFFF move up to F800..FFFF, so
    // the two ranges swap without overlapping.
    auto fix = [](wchar_t unit) -> std::uint32_t {
        if (unit < 0xD800)
            return unit;
        return unit >= 0xE000 ? unit - 0x800 : unit + 0x2000;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](wchar_t x, wchar_t y) { return fix(x) < fix(y); });
#else
    return a < b; // char_traits<char> compares as unsigned char
#endif
}

} // namespace paths
