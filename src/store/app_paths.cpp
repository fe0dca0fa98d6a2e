/*
 * Locates the data folder from the executable's own place, sets the global paths and creates the
 * folder. init_paths must run before create_data_dir, which reads DATA_DIR.
 */
#include "store/app_paths.h"

#include "common/paths.h"

#include <QCoreApplication>

#include <system_error>

namespace fs = std::filesystem;

fs::path app_root()
{
    std::error_code error;
#if defined(__linux__)
    fs::path executable = fs::canonical("/proc/self/exe", error);
    if (!error)
        return executable.parent_path();
#endif
    const QString folder = QCoreApplication::applicationDirPath();
    fs::path path = paths::from_text(folder);
    fs::path resolved = fs::canonical(path, error);
    // canonical needs an existing path; when it fails, the folder is only made absolute, its links
    // unresolved.
    return error ? fs::absolute(path, error) : resolved;
}

void init_paths(const fs::path &root)
{
    // ROOT comes first, since each path below is built from one set before it.
    ROOT = root;
    DATA_DIR = ROOT / "data";
    HISTORY_FILE = DATA_DIR / "historique.json";
    FAVORITES_FILE = DATA_DIR / "favoris.json";
}

std::optional<QString> create_data_dir()
{
    std::error_code error;
    if (paths::is_folder(DATA_DIR))
        return std::nullopt;
    fs::create_directory(DATA_DIR, error);
    if (error)
        return QString::fromLocal8Bit(error.message().c_str());
    return std::nullopt;
}
