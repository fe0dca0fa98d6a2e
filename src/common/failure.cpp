#include "common/failure.h"

#include <QtGlobal>

#include <stdexcept>

namespace failure {

QString describe(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

void log(const char *where, const std::exception_ptr &failure)
{
    qWarning("%s: %s", where, qUtf8Printable(describe(failure)));
}

} // namespace failure
