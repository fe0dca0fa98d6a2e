#include "tools/security/password.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace password {

QString alphabet(const Classes &classes)
{
    QString result;
    if (classes.upper)
        result += QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (classes.lower)
        result += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    if (classes.digits)
        result += QStringLiteral("0123456789");
    if (classes.symbols)
        result += QStringLiteral("!@#$%&*+-_=?.");
    return result;
}

std::uint32_t secure_below(std::uint32_t bound)
{
    // Values at or above the largest multiple of `bound` are drawn again.
    const std::uint64_t range = std::uint64_t(1) << 32;
    const std::uint64_t limit = range - range % bound;
    for (;;) {
        std::array<unsigned char, 4> bytes{};
        if (RAND_bytes(bytes.data(), int(bytes.size())) != 1)
            throw std::runtime_error("secure random source unavailable");
        const std::uint32_t value = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                    std::uint32_t(bytes[2]) << 8 | bytes[3];
        if (value < limit)
            return value % bound;
    }
}

QString generate(const QString &alphabet, int length)
{
    QString result;
    if (alphabet.isEmpty())
        return result;
    result.reserve(length);
    for (int i = 0; i < length; ++i)
        result += alphabet[secure_below(std::uint32_t(alphabet.size()))];
    return result;
}

} // namespace password
