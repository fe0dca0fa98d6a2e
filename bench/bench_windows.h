#pragma once

// The start of the benchmarks that open windows: Qt offscreen unless told otherwise, and the
// program's data folder in a temporary folder.

#include "store/app_paths.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <filesystem>

namespace bench {

// Before the QApplication: offscreen unless QT_QPA_PLATFORM names a platform.
inline void prefer_offscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program's paths rooted in `work`, its data folder made there; gives that root.
inline std::filesystem::path data_folder_in(const QTemporaryDir &work)
{
    const std::filesystem::path root(work.path().toStdString());
    init_paths(root);
    std::filesystem::create_directory(DATA_DIR);
    return root;
}

} // namespace bench
