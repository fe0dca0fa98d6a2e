#pragma once

#include <QString>

#include <cstdint>

// The text tool's transformations and counts. Case mappings and character properties come from
// ICU's Unicode data with no locale rules; everything works on code points, so characters above
// U+FFFF are handled like any other.
namespace text {

// Every character replaced by its full upper-case mapping ("ß" → "SS", "ﬁ" → "FI").
QString to_upper(const QString &text);
// Every character replaced by its full lower-case mapping, with the final sigma rule.
QString to_lower(const QString &text);
// A character that follows a cased character takes its full lower-case mapping (final sigma
// included), every other one its full title-case mapping: "l'été" → "L'Été", "3rd" → "3Rd".
QString to_title(const QString &text);
// Whitespace runs cut the text; the non-empty pieces are joined with one space.
QString clean_spaces(const QString &text);

// Code points, line breaks included; a lone surrogate counts as one.
std::int64_t count_characters(const QString &text);
// Maximal runs of non-whitespace characters.
std::int64_t count_words(const QString &text);

// The 29 whitespace characters: Unicode White_Space plus the information separators
// U+001C to U+001F.
bool is_whitespace(char32_t c);

} // namespace text
