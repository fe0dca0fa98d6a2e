#include "common/whole_number.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

bool is_space(QChar c)
{
    return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
}

} // namespace

std::optional<std::int64_t> parse_whole_number(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    const QString number = text.mid(begin, end - begin);

    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    const auto match = pattern.match(number);
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    const bool negative = match.captured(1) == QStringLiteral("-");

    // Exact digits: the decimal point moves by the exponent, then the fraction is dropped.
    QString digits = whole + fraction;
    long long point = whole.size();
    if (!match.captured(4).isEmpty()) {
        bool ok = false;
        long long exponent = match.captured(4).toLongLong(&ok);
        if (!ok) // an exponent beyond 64 bits: saturate, or zero for a negative one
            exponent = match.captured(4).startsWith(u'-') ? -(1LL << 40) : (1LL << 40);
        exponent = std::clamp(exponent, -(1LL << 40), 1LL << 40);
        point += exponent;
    }
    // Leading zeros do not count toward the magnitude.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    digits = digits.mid(first);
    point -= first;

    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (point <= 0 || digits.isEmpty())
        return 0;
    if (point > 19)
        return negative ? min : max;

    // Up to 19 digits fit in an unsigned 64-bit value (its maximum has 20).
    std::uint64_t value = 0;
    for (long long i = 0; i < point; ++i) {
        unsigned digit = i < digits.size() ? unsigned(digits[i].unicode() - u'0') : 0;
        value = value * 10 + digit;
    }
    const auto limit = static_cast<std::uint64_t>(max);
    if (negative)
        return value > limit ? min : -static_cast<std::int64_t>(value);
    return value > limit ? max : static_cast<std::int64_t>(value);
}
