#include "store/favorites.h"

#include "store/app_paths.h"
#include "store/data_file.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

QStringList favorites_in(const store::Json &value)
{
    QStringList favorites;
    if (!value.is_array())
        return favorites;
    QSet<QString> seen;
    for (const auto &element : value) {
        if (!element.is_string())
            continue;
        QString id = QString::fromStdString(element.get<std::string>());
        if (!seen.contains(id)) {
            seen.insert(id);
            favorites.append(std::move(id));
        }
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

// The string elements of the array that name one of `tool_ids`, each once, in file order; no
// text is made for the others, however many the file holds.
QStringList known_in(const store::Json &array, const QStringList &tool_ids)
{
    std::vector<std::string> ids;
    for (const QString &id : tool_ids)
        ids.push_back(id.toStdString());
    std::vector<bool> taken(ids.size());
    QStringList known;
    for (const auto &element : array) {
        if (!element.is_string())
            continue;
        const auto found =
            std::find(ids.begin(), ids.end(), element.get_ref<const std::string &>());
        const auto index = std::size_t(found - ids.begin());
        if (found != ids.end() && !taken[index]) {
            taken[index] = true;
            known.append(tool_ids[qsizetype(index)]);
        }
    }
    return known;
}

// The read-modify-write of every change, made to the known favourites the file holds: the file
// is written only when its value changes, and a file that exists but cannot be read is set aside
// before it is replaced. `changed`, when given, receives the changed list before the write.
QStringList update_favorites(const QStringList &tool_ids,
                             const std::function<QStringList(QStringList)> &change,
                             std::optional<QStringList> *changed = nullptr)
{
    const store::DataFileLock other_copies(FAVORITES_FILE);
    const auto value = store::read_json(FAVORITES_FILE, FAVORITES_MAX_BYTES);
    const bool readable = value && value->is_array();
    const QStringList list =
        known_favorites(change(readable ? known_in(*value, tool_ids) : QStringList()), tool_ids);
    if (changed)
        *changed = list;
    const store::Json array = file_array(list);
    if (readable && *value == array)
        return favorites_in(array);
    if (!readable)
        store::set_aside(FAVORITES_FILE, unreadable_favorites_name(QDateTime::currentDateTime()));
    store::write_atomically(FAVORITES_FILE, store::layout(array));
    return favorites_in(array);
}

QStringList unchanged(QStringList favorites)
{
    return favorites;
}

} // namespace

QStringList load_favorites()
{
    const auto value = store::read_json(FAVORITES_FILE, FAVORITES_MAX_BYTES);
    return value ? favorites_in(*value) : QStringList();
}

void save_favorites(const QStringList &favorites)
{
    const store::DataFileLock other_copies(FAVORITES_FILE);
    store::write_atomically(FAVORITES_FILE, store::layout(file_array(favorites)));
}

QStringList known_favorites(const QStringList &favorites, const QStringList &tool_ids)
{
    const QSet<QString> tools(tool_ids.begin(), tool_ids.end());
    QStringList known;
    for (const QString &id : favorites)
        if (tools.contains(id))
            known.append(id);
    return known;
}

QStringList set_favorite(const QString &tool_id, Star star, const QStringList &tool_ids)
{
    return update_favorites(tool_ids, [&](QStringList favorites) {
        favorites.removeAll(tool_id);
        if (star == Star::On)
            favorites.append(tool_id);
        return favorites;
    });
}

QStringList keep_known_favorites(const QStringList &tool_ids)
{
    return update_favorites(tool_ids, unchanged);
}

StartFavorites favorites_at_start(const QStringList &tool_ids)
{
    std::optional<QStringList> read;
    try {
        return {update_favorites(tool_ids, unchanged, &read), std::nullopt};
    } catch (const store::StoreError &failure) {
        // Without the lock nothing was read yet: one reading, unguarded, is all the start needs.
        return {read ? *read : known_favorites(load_favorites(), tool_ids), failure};
    }
}

QString unreadable_favorites_name(const QDateTime &when)
{
    return QStringLiteral("favoris-illisible-%1.json")
        .arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}
