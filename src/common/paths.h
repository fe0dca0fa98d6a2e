#pragma once

#include "platform/os.h"

#include <QString>

#include <filesystem>

// Path fields: what the user typed or chose, turned into a path the tools can test and walk.
namespace paths {

// The field's whole text as a path: the empty text is the working directory, a relative text
// is resolved against it. Never throws, whatever the text holds.
std::filesystem::path field_path(const QString &text);

// File-system tests that follow links and never throw (a text of 5,000 characters or with a
// NUL is simply "not a file").
bool is_folder(const std::filesystem::path &path);
bool is_regular_file(const std::filesystem::path &path);

// A path for display: native bytes decoded as UTF-8, invalid sequences shown as U+FFFD.
QString display(const std::filesystem::path &path);
// The native path of a text (UTF-8 on POSIX systems).
std::filesystem::path from_text(const QString &text);

// The last component of a path as typed: a trailing separator does not count, and a drive or
// file-system root or an empty text gives the empty text. Windows also separates with '\'.
QString last_component(const QString &typed, platform::Os os = platform::current_os());

// Two path texts name the same path: equal texts, compared after full lower-casing on Windows.
bool same_path_text(const QString &a, const QString &b, platform::Os os = platform::current_os());

} // namespace paths
