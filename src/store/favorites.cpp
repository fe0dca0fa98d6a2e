#include "store/favorites.h"

#include "store/app_paths.h"
#include "store/data_file.h"

#include <QSet>

#include <algorithm>
#include <functional>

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

// The read-modify-write of every change: the file is written only when its value changes, and
// a file that exists but cannot be read is set aside before it is replaced. `changed`, when
// given, receives the changed list before the write.
QStringList update_favorites(const std::function<QStringList(QStringList)> &change,
                             std::optional<QStringList> *changed = nullptr)
{
    const store::DataFileLock other_copies(FAVORITES_FILE);
    const auto value = store::read_json(FAVORITES_FILE, FAVORITES_MAX_BYTES);
    const bool readable = value && value->is_array();
    const QStringList list = change(readable ? favorites_in(*value) : QStringList());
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

std::function<QStringList(QStringList)> keeping_known(const QStringList &tool_ids)
{
    return
        [&tool_ids](const QStringList &favorites) { return known_favorites(favorites, tool_ids); };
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
    return update_favorites([&](QStringList favorites) {
        favorites.removeAll(tool_id);
        if (star == Star::On)
            favorites.append(tool_id);
        return known_favorites(favorites, tool_ids);
    });
}

QStringList keep_known_favorites(const QStringList &tool_ids)
{
    return update_favorites(keeping_known(tool_ids));
}

StartFavorites favorites_at_start(const QStringList &tool_ids)
{
    std::optional<QStringList> read;
    try {
        return {update_favorites(keeping_known(tool_ids), &read), std::nullopt};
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
