#pragma once

// For the test programs of the store, which link the store only: a fresh ROOT with its data
// folder under the test's temporary folder.

#include "store/app_paths.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>

namespace test_support {

inline void fresh_store(const QTemporaryDir &dir)
{
    QVERIFY(dir.isValid());
    init_paths(std::filesystem::path(dir.path().toStdString()) / "root");
    std::filesystem::remove_all(ROOT);
    std::filesystem::create_directory(ROOT);
    QCOMPARE(create_data_dir(), std::nullopt);
}

} // namespace test_support
