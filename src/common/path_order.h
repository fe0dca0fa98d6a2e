#pragma once

#include "platform/os.h"

#include <filesystem>

// Path texts as the system holds them (bytes on POSIX systems, UTF-16 on Windows), compared
// and lower-cased without losing what is not valid UTF-8.
namespace paths {

// '/' on every system, and also '\\' on Windows.
bool is_separator(platform::NativeString::value_type c, platform::Os os);

// The full Unicode lower-case mapping, independent of the locale; bytes that are not UTF-8
// stay as they are.
platform::NativeString lower_native(const platform::NativeString &text);

// Path order: the texts are cut at their separators ('/', and '\' on Windows) and compared
// part by part, each part by code point, after lower-casing on Windows. Sorting by these keys
// with order_less gives that order.
platform::NativeString order_key(const std::filesystem::path &path, platform::Os os);
bool order_less(const platform::NativeString &a, const platform::NativeString &b);

inline bool path_less(const std::filesystem::path &a, const std::filesystem::path &b,
                      platform::Os os)
{
    return order_less(order_key(a, os), order_key(b, os));
}

} // namespace paths
