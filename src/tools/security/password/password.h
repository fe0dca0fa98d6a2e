#pragma once

#include "platform/os.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace password {

inline constexpr int MIN_LENGTH = 8;
inline constexpr int MAX_LENGTH = 128;

// Characters that read alike in many fonts, left out on request.
inline constexpr char16_t AMBIGUOUS[] = u"Il1Oo0B8G6";

struct Classes
{
    bool upper = true;
    bool lower = true;
    bool digits = true;
    bool symbols = true;
    bool exclude_ambiguous = false;
};

// The selected classes joined in their fixed order: A–Z, a–z, 0–9, then "!@#$%&*+-_=?.", less
// the ambiguous characters when asked.
QString alphabet(const Classes &classes);

// `length` characters, each drawn uniformly and independently from `alphabet` with the
// system's cryptographically secure source (rejection sampling: no modulo bias).
QString generate(const QString &alphabet, int length);

// length × log2(alphabet size), rounded to one decimal; none for an empty alphabet.
std::optional<double> entropy_bits(int alphabet_size, int length);
// "faible" under 50 bits, "moyenne" under 80, "forte" under 128, "très forte" from 128.
QString strength(double bits);
// "Entropie : 124.6 bits (forte)", or empty for an empty alphabet.
QString entropy_text(int alphabet_size, int length);

// The clipboard types that go with a copied password so that clipboard managers, the clipboard
// history and its cloud copy leave it alone: (MIME name, data).
std::vector<std::pair<QString, QByteArray>> secret_clipboard_formats(platform::Os os);

} // namespace password
