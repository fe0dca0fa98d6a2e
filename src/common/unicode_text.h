#pragma once

#include <QString>

// Unicode rules from ICU, independent of the user's locale.
namespace unicode {

// The full lower-case mapping of every character (one may become several), root rules.
QString full_lower(const QString &text);

// Code-point order of two texts: UTF-16 order differs from it above U+FFFF.
int compare_code_points(const QString &a, const QString &b);

} // namespace unicode
