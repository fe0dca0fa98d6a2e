#pragma once

#include <QStringList>

// FAVORITES_FILE: the identifiers of the starred tools, each once, sorted.

// The string elements of the file's array in file order, each once. Never fails: anything
// unusable reads as no favourites.
QStringList load_favorites();

// Writes the identifiers, each once, sorted by character code. Throws store::StoreError.
void save_favorites(const QStringList &favorites);

// The favourites that name one of `tool_ids`, in their order: identifiers of tools that no
// longer exist are dropped.
QStringList known_favorites(const QStringList &favorites, const QStringList &tool_ids);
