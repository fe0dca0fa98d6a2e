#pragma once

#include <QString>

// Unicode rules from ICU, independent of the user's locale. The case mappings and the accent rule
// work on code points, so characters above U+FFFF are handled like any other; lone surrogates
// pass through.
namespace unicode {

// The full lower-case mapping of every character (one may become several), root rules.
QString full_lower(const QString &text);

// Code-point order of two texts: UTF-16 order differs from it above U+FFFF.
int compare_code_points(const QString &a, const QString &b);

// Every character replaced by its full upper-case mapping ("ß" → "SS", "ﬁ" → "FI").
QString to_upper(const QString &text);
// Every character replaced by its full lower-case mapping, with the final sigma rule.
QString to_lower(const QString &text);
// A character that follows a cased character takes its full lower-case mapping (final sigma
// included), every other one its full title-case mapping: "l'été" → "L'Été", "3rd" → "3Rd".
QString to_title(const QString &text);

// The 29 whitespace characters: Unicode White_Space plus the information separators
// U+001C to U+001F.
bool is_whitespace(char32_t c);

// Canonical decomposition, nonspacing marks removed, then composition: "é" → "e", "ß" stays.
QString strip_accents(const QString &text);
// The key that compares texts without regard to accents or case: accents stripped, then the
// full lower-case mapping. Keys compare by code point.
QString loose_key(const QString &text);

} // namespace unicode
