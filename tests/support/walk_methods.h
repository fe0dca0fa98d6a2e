#pragma once

// The walks of this system, as rows of a data-driven test: every case runs through each.

#include "tools/files/tree_walk.h"

#include <QTest>

Q_DECLARE_METATYPE(files::WalkMethod)

namespace test_support {

inline void add_walk_methods()
{
    QTest::addColumn<files::WalkMethod>("method");
#ifdef _WIN32
    QTest::addRow("windows walk") << files::WalkMethod::Windows;
#else
    QTest::addRow("posix walk") << files::WalkMethod::Posix;
#endif
    QTest::addRow("portable walk") << files::WalkMethod::Portable;
}

} // namespace test_support
