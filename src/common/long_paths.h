#pragma once

#include <QString>

#include <filesystem>

// Paths longer than Windows' classic limit of 260 characters: the system takes them in their
// extended-length form, which every Windows branch hands it past that length.
namespace paths {

// The extended-length form of an absolute Windows path: "\\?\C:\…", "\\?\UNC\server\share\…",
// separators made '\' and the "." and ".." parts resolved, since the system no longer does it
// for that form. A relative path, a path relative to a drive's current folder and a path
// already in a device form ("\\?\", "\\.\") come back unchanged.
QString extended_length(const QString &path);

// The longest path of a folder that Windows takes in the classic form.
inline constexpr qsizetype FOLDER_LIMIT = 248;

// The path to give the Windows system for `path`, whose absolute form is `absolute`: from 248
// characters of the absolute form on (the limit of a folder's path), that form's extended-length
// form; below, the path as given.
QString windows_system_path(const QString &path, const QString &absolute);

// The path to give the system: on Windows windows_system_path, elsewhere the path itself.
std::filesystem::path system_path(const std::filesystem::path &path);

} // namespace paths
