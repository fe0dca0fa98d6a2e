#pragma once

#include "platform/host.h"
#include "platform/os.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

// The system information sheet: one "{label} : {value}" line per fact.
namespace system_info {

inline constexpr std::chrono::milliseconds MEMORY_LIMIT{5000};

// "Qt : 6.4.2", the library the program runs on (not the one it was built with).
QString runtime_line();

// The seven lines every system gets, in order.
QStringList base_lines(const platform::HostFacts &facts, const QString &runtime,
                       const QString &root);

// The memory size, in gibibytes with one decimal, from the output of
// `wmic computersystem get totalphysicalmemory`: the last white-space separated piece made
// only of digits is the number of bytes. Nothing when there is no such piece.
std::optional<QString> memory_gib(const QString &wmic_output);

// "1.25" → "1.2": the quotient bytes / 2^30 to one decimal, a tie to the even digit, computed
// exactly on the digits (any length).
QString gib_one_decimal(const QString &digits);

// A command's output as text: UTF-16 with a byte-order mark, or without one when the zero bytes
// give it away (what wmic writes into a pipe), else the system's code page.
QString decode_output(const QByteArray &bytes);

// Runs wmic through the process seam (5 s) and gives "Mémoire RAM : {value} Go". Where wmic is
// missing, fails or says no number, the line comes from `physical_memory` (the system's total
// of physical memory in bytes); nothing when that is unknown too.
std::optional<QString> memory_line(platform::Os os, std::optional<std::uint64_t> physical_memory);

// The whole sheet, lines joined with LF; on Windows the memory line is added after the seven.
QString compose(platform::Os os, const platform::HostFacts &facts,
                const std::filesystem::path &root, std::optional<std::uint64_t> physical_memory);

} // namespace system_info
