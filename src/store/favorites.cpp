#include "store/favorites.h"

#include "store/app_paths.h"
#include "store/data_file.h"

#include <algorithm>
#include <functional>

namespace {

QStringList favorites_in(const store::Json &value)
{
    QStringList favorites;
    if (!value.is_array())
        return favorites;
    for (const auto &element : value) {
        if (!element.is_string())
            continue;
        const QString id = QString::fromStdString(element.get<std::string>());
        if (!favorites.contains(id))
            favorites.append(id);
    }
    return favorites;
}

// The array the file holds for these favourites: each once, sorted by character code.
store::Json file_array(const QStringList &favorites)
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
    return array;
}

// The read-modify-write of every change: the file is written only when its value changes, and
// a file that exists but cannot be read is set aside before it is replaced.
QStringList update_favorites(const std::function<QStringList(QStringList)> &change)
{
    const store::DataFileLock other_copies(FAVORITES_FILE);
    const auto value = store::read_json(FAVORITES_FILE);
    const bool readable = value && value->is_array();
    const store::Json array = file_array(change(readable ? favorites_in(*value) : QStringList()));
    if (readable && *value == array)
        return favorites_in(array);
    if (!readable)
        store::set_aside(FAVORITES_FILE, unreadable_favorites_name(QDateTime::currentDateTime()));
    store::write_atomically(FAVORITES_FILE, store::layout(array));
    return favorites_in(array);
}

} // namespace

QStringList load_favorites()
{
    const auto value = store::read_json(FAVORITES_FILE);
    return value ? favorites_in(*value) : QStringList();
}

void save_favorites(const QStringList &favorites)
{
    const store::DataFileLock other_copies(FAVORITES_FILE);
    store::write_atomically(FAVORITES_FILE, store::layout(file_array(favorites)));
}

QStringList known_favorites(const QStringList &favorites, const QStringList &tool_ids)
{
    QStringList known;
    for (const QString &id : favorites)
        if (tool_ids.contains(id))
            known.append(id);
    return known;
}

QStringList set_favorite(const QString &tool_id, Star star, const QStringList &tool_ids)
{
    return update_favorites([&](QStringList favorites) {
        favorites.removeAll(tool_id);
        if (star == Star::On)
            favorites.append(tool_id);
        return known_favorites(favorites, tool_ids);
    });
}

QStringList keep_known_favorites(const QStringList &tool_ids)
{
    return update_favorites(
        [&](const QStringList &favorites) { return known_favorites(favorites, tool_ids); });
}

QString unreadable_favorites_name(const QDateTime &when)
{
    return QStringLiteral("favoris-illisible-%1.json")
        .arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}
