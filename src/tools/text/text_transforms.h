#pragma once

#include <QString>

#include <cstdint>

// The text tool's spacing and counts; its case mappings are the general ones of
// common/unicode_text.h. Everything works on code points, so characters above U+FFFF are handled
// like any other.
namespace text {

// Whitespace runs cut the text; the non-empty pieces are joined with one space.
QString clean_spaces(const QString &text);

// Code points, line breaks included; a lone surrogate counts as one.
std::int64_t count_characters(const QString &text);
// Maximal runs of non-whitespace characters.
std::int64_t count_words(const QString &text);

} // namespace text
