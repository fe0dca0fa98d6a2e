#pragma once

#include "store/data_file.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <optional>

// FAVORITES_FILE: the identifiers of the starred tools, each once, sorted.

// Ten identifiers take a few hundred bytes: a larger file is not ours, and is set aside unread
// like an unreadable one.
inline constexpr std::uint64_t FAVORITES_MAX_BYTES = 1 << 20;

// The string elements of the file's array in file order, each once. Never fails: anything
// unusable reads as no favourites.
QStringList load_favorites();

// Writes the identifiers, each once, sorted by character code. Throws store::StoreError.
void save_favorites(const QStringList &favorites);

// The favourites that name one of `tool_ids`, in their order: identifiers of tools that no
// longer exist are dropped.
QStringList known_favorites(const QStringList &favorites, const QStringList &tool_ids);

// One star, as another copy of the program may have changed the file meanwhile: under the
// file's lock, reads the file, adds `tool_id` (or removes it), keeps the identifiers of
// `tool_ids` only and writes the result if it differs from the file. The favourites as the file
// then holds them. Throws store::StoreError.
enum class Star { On, Off };
QStringList set_favorite(const QString &tool_id, Star star, const QStringList &tool_ids);

// Under the file's lock: drops the identifiers of no tool from the file, and writes it when
// that changed it or when it is missing. The favourites as the file then holds them. Throws
// store::StoreError.
QStringList keep_known_favorites(const QStringList &tool_ids);

// keep_known_favorites for the start, which reads the file once and carries on whatever happens:
// when the file cannot be locked or written, the known favourites it holds and the failure.
struct StartFavorites
{
    QStringList favorites;
    std::optional<store::StoreError> failure;
};
StartFavorites favorites_at_start(const QStringList &tool_ids);

// The name under which an unreadable favourites file is set aside before it is replaced.
QString unreadable_favorites_name(const QDateTime &when);
