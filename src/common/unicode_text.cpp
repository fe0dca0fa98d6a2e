#include "common/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace unicode {

QString full_lower(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    std::vector<UChar> buffer(size_t(text.size()) + 16);
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = u_strToLower(buffer.data(), int32_t(buffer.size()), source,
                                      int32_t(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            buffer.resize(size_t(length));
            continue;
        }
        if (U_FAILURE(status))
            return text;
        return QString(reinterpret_cast<const QChar *>(buffer.data()), length);
    }
}

int compare_code_points(const QString &a, const QString &b)
{
    int result = u_strCompare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                              reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), true);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace unicode
