/*
 * Turns UTF-16 text, raw bytes or a path into display text in which line breaks, control
 * characters, direction controls and undecodable input become visible escapes. The path overload
 * hands over to the text or the byte overload; both go through the input one character at a time
 * and let append_char choose between an escape and the character itself. Bytes that form no valid
 * UTF-8 go to append_byte instead.
 */
#include "common/shown_name.h"

#include <algorithm>

namespace shown {

namespace {

void append_code(QString &out, char32_t c)
{
    out += QStringLiteral("\u27E8U+%1\u27E9")
               .arg(QString::number(std::uint32_t(c), 16).toUpper(), 4, QLatin1Char('0'));
}

void append_byte(QString &out, unsigned char byte)
{
    out += QStringLiteral("\\x%1").arg(QString::number(byte, 16).toUpper(), 2, QLatin1Char('0'));
}

// Appends one decoded character, escaped where the rules say so.
void append_char(QString &out, char32_t c)
{
    if (c == U'\n')
        out += QStringLiteral("\\n");
    else if (c == U'\r')
        out += QStringLiteral("\\r");
    else if (is_escaped(c) || (c >= 0xD800 && c <= 0xDFFF))
        append_code(out, c);
    else if (c > 0xFFFF) {
        // QString holds UTF-16, so a character past U+FFFF becomes a surrogate pair: U+1F600 gives
        // v = 0xF600, then 0xD83D and 0xDE00.
        const char32_t v = c - 0x10000;
        out += QChar(char16_t(0xD800 + (v >> 10)));
        out += QChar(char16_t(0xDC00 + (v & 0x3FF)));
    } else
        out += QChar(char16_t(c));
}

// The length of the valid UTF-8 sequence at `at`, and its character; 0 when the byte there
// starts none (a stray continuation byte, an overlong form, an encoded surrogate, past U+10FFFF,
// a sequence cut short).
int utf8_sequence(std::string_view bytes, std::size_t at, char32_t &c)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {
        c = first;
        return 1;
    }
    int length = 0;
    char32_t min = 0;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms, so
    // none of them is accepted as a first byte.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1F;
        min = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0F;
        min = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07;
        min = 0x10000;
    } else
        return 0;
    // Checked before the loop, which reads length - 1 further bytes without a bounds test.
    if (at + std::size_t(length) > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + std::size_t(i));
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // E0 80 AF passes the loop as 0x2F, below min 0x800, and is refused here; so is ED A0 80,
    // which gives 0xD800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

bool is_escaped(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString name(const QString &text)
{
    // Most names are plain ASCII: nothing to escape, no copy.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c < u'\x7F'; }))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            append_char(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else
            append_char(out, unit); // an unpaired surrogate lands here and is escaped
    }
    return out;
}

QString name(std::string_view bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c < '\x7F'; }))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = 0;
        const int length = utf8_sequence(bytes, at, c);
        // Only one byte is escaped before decoding resumes, so a bad first byte does not swallow
        // what follows: E9 61 gives \xE9, then a.
        if (length == 0) {
            append_byte(out, static_cast<unsigned char>(bytes[at]));
            ++at;
        } else {
            append_char(out, c);
            at += std::size_t(length);
        }
    }
    return out;
}

QString name(const std::filesystem::path &path)
{
#ifdef _WIN32
    const std::wstring &native = path.native();
    return name(QString::fromWCharArray(native.data(), qsizetype(native.size())));
#else
    return name(std::string_view(path.native()));
#endif
}

QString isolated(const QString &shown)
{
    // is_escaped covers both marks, so the wrapping comes after name(): a wrapped text passed
    // through name() would show them as escapes.
    return QChar(0x2068) + shown + QChar(0x2069);
}

} // namespace shown
