#pragma once

#include "platform/os.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <stdexcept>

// The layout shared by both data files, and their reading and writing.
namespace store {

using Json = nlohmann::ordered_json;

// A data file could not be written; what() is the system's message.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

enum class LineEnd { Lf, CrLf };
LineEnd line_end_for(platform::Os os);

// Two-space indent, non-ASCII written as itself, JSON's escapes, no final line end.
std::string layout(const Json &value, LineEnd line_end = line_end_for(platform::current_os()));

// The file's JSON value, or nothing when it is missing, unreadable, starts with a byte-order
// mark, is not valid UTF-8 or is not valid JSON.
std::optional<Json> read_json(const std::filesystem::path &file);

// Whether a regular file exists there and holds at least one byte.
bool has_content(const std::filesystem::path &file);

// Replaces the file's content in one step: a temporary file beside it, then a rename, so a
// failure never leaves half a file. Throws StoreError.
void write_atomically(const std::filesystem::path &file, const std::string &bytes);

} // namespace store
