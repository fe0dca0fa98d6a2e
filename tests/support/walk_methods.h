#pragma once

// The walks of this system, as rows of a data-driven test: every case runs through each.

#include "tools/files/tree_walk.h"

#include <QTest>

Q_DECLARE_METATYPE(files::WalkMethod)

namespace test_support {

struct NamedWalk
{
    const char *name;
    files::WalkMethod method;
};

// The native walk of this system first, then the portable one.
inline constexpr NamedWalk WALK_METHODS[] = {
#ifdef _WIN32
    {"windows", files::WalkMethod::Windows},
#else
    {"posix", files::WalkMethod::Posix},
#endif
    {"portable", files::WalkMethod::Portable},
};

inline void add_walk_methods()
{
    QTest::addColumn<files::WalkMethod>("method");
    for (const NamedWalk &walk : WALK_METHODS)
        QTest::addRow("%s walk", walk.name) << walk.method;
}

} // namespace test_support
