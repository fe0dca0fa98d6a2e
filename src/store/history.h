#pragma once

#include "store/data_file.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

// HISTORY_FILE: the operations log shared by every tool, newest entry first.

// Serialises every read and write of HISTORY_FILE across threads; the program's only in-process
// lock. store::DataFileLock does the same across copies of the program.
inline std::mutex HISTORY_LOCK;

inline constexpr int HISTORY_LIMIT = 250;

// 250 entries take some tens of kilobytes: a larger file is not ours (a hand-edited one of
// hundreds of thousands of entries still fits), and is set aside unread like an unreadable one.
inline constexpr std::uint64_t HISTORY_MAX_BYTES = std::uint64_t(64) << 20;

// The elements of the file's array, as parsed. Never fails: anything unusable reads as empty.
std::vector<store::Json> load_history();

// Adds an entry dated now in front and keeps the 250 newest. Elements read from the file are
// written back unchanged. Throws store::StoreError when the file cannot be written.
void add_history(const QString &tool, const QString &detail);

// The history array once `entry` is added: the entry in front, then the newest of `entries`,
// HISTORY_LIMIT elements at most; the elements of `entries` unchanged.
store::Json history_with(store::Json entry, std::vector<store::Json> entries);

// Writes "[]". Throws store::StoreError.
void clear_history();

// "05/03/2025 09:05:07"
QString history_date_text(const QDateTime &when);

// The name under which an unreadable history file is set aside before it is replaced.
QString unreadable_history_name(const QDateTime &when);
