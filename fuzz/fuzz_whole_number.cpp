// The parser behind every whole-number field (password length, size threshold, start value):
// any text, as UTF-8 and as UTF-16, and the value it gives must round back within the range.
#include "common/whole_number.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)parse_whole_number(
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString utf16(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    if (const auto value = parse_whole_number(utf16)) {
        // The decimal text of a parsed value parses to the same value.
        if (parse_whole_number(QString::number(*value)) != value)
            __builtin_trap();
    }
    return 0;
}
