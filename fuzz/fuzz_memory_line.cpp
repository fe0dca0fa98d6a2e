// The memory line's parser: any `wmic` output, and any run of digits through the exact
// division by 2^30.
#include "tools/system/system_info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto gib = system_info::memory_gib(QString::fromLocal8Bit(bytes))) {
        // "{digits}.{digit}", nothing else.
        const qsizetype dot = gib->indexOf(u'.');
        if (dot < 1 || dot != gib->size() - 2)
            __builtin_trap();
    }
    QString digits;
    for (const char c : bytes)
        digits.append(QChar(char16_t(u'0' + (std::uint8_t(c) % 10))));
    (void)system_info::gib_one_decimal(digits);
    return 0;
}
