#include "store/history.h"

#include "common/paths.h"
#include "store/app_paths.h"

namespace {

// What the file holds, or nothing when it is not an array; the caller holds HISTORY_LOCK.
std::optional<std::vector<store::Json>> read_locked()
{
    auto value = store::read_json(HISTORY_FILE, HISTORY_MAX_BYTES);
    if (!value || !value->is_array())
        return std::nullopt;
    return value->get<std::vector<store::Json>>();
}

// An existing file that does not read as an array is kept under another name, so that the
// addition that replaces it destroys nothing the user had.
void set_aside_unreadable()
{
    store::set_aside(HISTORY_FILE, unreadable_history_name(QDateTime::currentDateTime()));
}

} // namespace

std::vector<store::Json> load_history()
{
    std::lock_guard lock(HISTORY_LOCK);
    return read_locked().value_or(std::vector<store::Json>());
}

void add_history(const QString &tool, const QString &detail)
{
    std::lock_guard lock(HISTORY_LOCK);
    const store::DataFileLock other_copies(HISTORY_FILE); // and across copies of the program
    auto current = read_locked();
    if (!current)
        set_aside_unreadable();
    std::vector<store::Json> entries = current.value_or(std::vector<store::Json>());

    store::Json entry = store::Json::object();
    entry["date"] = history_date_text(QDateTime::currentDateTime()).toStdString();
    entry["outil"] = tool.toStdString();
    entry["detail"] = detail.toStdString();

    store::write_atomically(HISTORY_FILE,
                            store::layout(history_with(std::move(entry), std::move(entries))));
}

store::Json history_with(store::Json entry, std::vector<store::Json> entries)
{
    store::Json array = store::Json::array();
    array.push_back(std::move(entry));
    for (auto &element : entries) {
        if (array.size() >= size_t(HISTORY_LIMIT))
            break;
        array.push_back(std::move(element));
    }
    return array;
}

void clear_history()
{
    std::lock_guard lock(HISTORY_LOCK);
    const store::DataFileLock other_copies(HISTORY_FILE);
    store::write_atomically(HISTORY_FILE, "[]");
}

QString history_date_text(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString unreadable_history_name(const QDateTime &when)
{
    return QStringLiteral("historique-illisible-%1.json")
        .arg(when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}
