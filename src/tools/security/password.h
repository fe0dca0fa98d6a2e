#pragma once

#include <QString>

#include <cstdint>

namespace password {

inline constexpr int MIN_LENGTH = 8;
inline constexpr int MAX_LENGTH = 128;

struct Classes
{
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
};

// The selected classes joined in their fixed order: A–Z, a–z, 0–9, then "!@#$%&*+-_=?.".
QString alphabet(const Classes &classes);

// `length` characters, each drawn uniformly and independently from `alphabet` with the
// system's cryptographically secure source (rejection sampling: no modulo bias).
QString generate(const QString &alphabet, int length);

} // namespace password
