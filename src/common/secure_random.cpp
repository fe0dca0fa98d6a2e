/*
 * Fills spans from the crypto library's RAND_bytes and turns four such bytes at a time into an
 * unbiased number below a bound.
 */
#include "common/secure_random.h"

#include "common/crypto_functions.h"

#include <array>
#include <climits>
#include <stdexcept>

namespace secure {

void random_bytes(std::span<std::uint8_t> bytes)
{
    const crypto::Functions &library = crypto::functions();
    while (!bytes.empty()) {
        // RAND_bytes takes an int length, so a longer span is filled in several parts.
        const std::size_t part = std::min<std::size_t>(bytes.size(), INT_MAX);
        if (library.RAND_bytes(bytes.data(), int(part)) != 1) {
            const char *reason = library.ERR_reason_error_string(library.ERR_get_error());
            throw std::runtime_error(reason ? reason : "secure random source unavailable");
        }
        bytes = bytes.subspan(part);
    }
}

std::uint32_t random_below(std::uint32_t bound)
{
    // Values at or above the largest multiple of `bound` are drawn again.
    const std::uint64_t range = std::uint64_t(1) << 32;
    // For bound 10, range % bound is 6: limit is 4294967290, and the six values from there up,
    // which would favour remainders 0 to 5, are redrawn.
    const std::uint64_t limit = range - range % bound;
    for (;;) {
        std::array<std::uint8_t, 4> bytes{};
        random_bytes(bytes);
        const std::uint32_t value = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                    std::uint32_t(bytes[2]) << 8 | bytes[3];
        if (value < limit)
            return value % bound;
    }
}

} // namespace secure
