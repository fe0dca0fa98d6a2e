#pragma once

// The two ways of walking a tree, as rows of a data-driven test: every case runs through both.

#include "tools/files/tree_walk.h"

#include <QTest>

Q_DECLARE_METATYPE(files::WalkMethod)

namespace test_support {

inline void add_walk_methods()
{
    QTest::addColumn<files::WalkMethod>("method");
    QTest::addRow("posix walk") << files::WalkMethod::Posix;
    QTest::addRow("portable walk") << files::WalkMethod::Portable;
}

} // namespace test_support
