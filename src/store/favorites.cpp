#include "store/favorites.h"

#include "store/app_paths.h"
#include "store/data_file.h"

#include <algorithm>

QStringList load_favorites()
{
    QStringList favorites;
    const auto value = store::read_json(FAVORITES_FILE);
    if (!value || !value->is_array())
        return favorites;
    for (const auto &element : *value) {
        if (!element.is_string())
            continue;
        const QString id = QString::fromStdString(element.get<std::string>());
        if (!favorites.contains(id))
            favorites.append(id);
    }
    return favorites;
}

void save_favorites(const QStringList &favorites)
{
    QStringList sorted = favorites;
    sorted.removeDuplicates();
    // Character-code order: UTF-16 order equals code-point order for the catalogue's ASCII ids,
    // and comparing the UTF-8 bytes keeps it exact for any text.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    store::Json array = store::Json::array();
    for (const QString &id : sorted)
        array.push_back(id.toStdString());
    const store::DataFileLock other_copies(FAVORITES_FILE);
    store::write_atomically(FAVORITES_FILE, store::layout(array));
}

QStringList known_favorites(const QStringList &favorites, const QStringList &tool_ids)
{
    QStringList known;
    for (const QString &id : favorites)
        if (tool_ids.contains(id))
            known.append(id);
    return known;
}
