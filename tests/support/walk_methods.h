#pragma once

// The walks of this system, as rows of a data-driven test: every case runs through each.

#include "common/tree_walk.h"

#include <QTest>

Q_DECLARE_METATYPE(tree::WalkMethod)

namespace test_support {

struct NamedWalk
{
    const char *name;
    tree::WalkMethod method;
};

// The native walk of this system first, then the portable one.
inline constexpr NamedWalk WALK_METHODS[] = {
#ifdef _WIN32
    {"windows", tree::WalkMethod::Windows},
#else
    {"posix", tree::WalkMethod::Posix},
#endif
    {"portable", tree::WalkMethod::Portable},
};

inline void add_walk_methods()
{
    QTest::addColumn<tree::WalkMethod>("method");
    for (const NamedWalk &walk : WALK_METHODS)
        QTest::addRow("%s walk", walk.name) << walk.method;
}

} // namespace test_support
