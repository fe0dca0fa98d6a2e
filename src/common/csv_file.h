#pragma once

#include "platform/os.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// CSV that a French spreadsheet opens directly: UTF-8 with a byte-order mark, ';' between
// fields, a header row, CR LF after every row, numbers as whole numbers, dates in ISO 8601 with
// the local offset, full paths. The rows themselves are built by each tool.
namespace csv {

inline constexpr char SEPARATOR = ';';
inline constexpr QByteArrayView BOM = "\xEF\xBB\xBF";

// Whether a spreadsheet would read a cell with this text as a formula: it begins with '=', '+',
// '-', '@', a tab, a carriage return or the full-width form of one of the first four.
bool starts_like_a_formula(QByteArrayView utf8);

// Appends a text field: quoted when it holds the separator, a quotation mark or a line break,
// the quotation marks doubled inside; a text that begins like a formula is quoted and written
// after an apostrophe, so that it stays text. Numbers and dates are appended as they are.
void append_field(QByteArray &line, QByteArrayView utf8);

// Appends a whole number in decimal digits.
void append_number(QByteArray &out, std::uint64_t number);

// "2025-03-05T14:07:09+01:00": local time, whole seconds; empty when absent or out of range.
QByteArray iso_date(std::optional<double> seconds);

// A full path as UTF-8 (a byte sequence that is not UTF-8 shows as U+FFFD).
QByteArray path_text(const platform::NativeString &path);

// Gives the next row each time it is called, or false when there is none left.
using RowSource = std::function<bool(QByteArray &out)>;

// Writes the byte-order mark, the header and every row to `path`, in one step: a temporary
// file beside it takes the rows as they come and replaces `path` at the end, so a failure
// leaves no partial file. The system's message on failure.
std::optional<QString> save(const QString &path, const QByteArray &header, const RowSource &rows);

} // namespace csv
