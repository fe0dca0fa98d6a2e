#pragma once

#include "common/task_control.h"

#include <filesystem>
#include <functional>
#include <string>

// Whether two files hold the same content.
namespace files {

enum class Verdict { Identical, Different };

// The SHA-256 of one file as lower-case hexadecimal text; throws std::system_error.
using FileDigest = std::function<std::string(const std::filesystem::path &)>;

// Sizes decide first: files of different sizes are never opened. Files of equal size are
// compared by their SHA-256, A to its end before B, with `digest` (the shared per-thread
// digester when empty). Throws std::system_error when a size or a content cannot be read.
// With a `control`, the total is both sizes when they are equal, and the shared digester
// counts the bytes and stops between blocks (task::Stopped); a `digest` given here does that
// itself.
Verdict compare_files(const std::filesystem::path &a, const std::filesystem::path &b,
                      const FileDigest &digest = {}, const task::Control *control = nullptr);

} // namespace files
