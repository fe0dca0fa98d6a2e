#pragma once

#include <QString>

#include <filesystem>
#include <optional>

// Where the program keeps its data: a "data" folder beside the executable. The four paths are
// set once, before any window exists, by init_paths; nothing changes them afterwards.
inline std::filesystem::path ROOT;
inline std::filesystem::path DATA_DIR;
inline std::filesystem::path HISTORY_FILE;
inline std::filesystem::path FAVORITES_FILE;

// The folder of the running executable, absolute, with links resolved.
std::filesystem::path app_root();

// Sets ROOT and the three paths that derive from it. Tests call it with a temporary folder.
void init_paths(const std::filesystem::path &root);

// Creates DATA_DIR (one level) unless it exists; the system's message when that fails.
std::optional<QString> create_data_dir();
