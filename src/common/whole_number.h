#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The text of a whole-number field read as a number: decimal notation with spaces around it,
// a sign, a fraction and an exponent allowed, cut toward zero. "inf", "nan" and anything else
// are no number. Values beyond 64 bits saturate instead of wrapping.
std::optional<std::int64_t> parse_whole_number(const QString &text);
