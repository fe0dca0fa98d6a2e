/*
 * Builds a sheet of facts about the machine as text, and on Windows adds the amount of RAM.
 * compose() lays out the fixed lines, then asks memory_line(), which runs wmic, decodes its bytes,
 * picks out a number and converts it. When a step on that path fails, the byte count passed in by
 * the caller takes its place. Sizes stay strings of decimal digits up to the division, so no
 * integer type limits their length. Nothing is kept between calls.
 */
#include "tools/system/system_info.h"

#include "common/paths.h"
#include "common/shown_name.h"
#include "platform/process.h"
#include "platform/system_programs.h"

#include <QStringDecoder>
#include <QtGlobal>

namespace system_info {

namespace {

QString line(const QString &label, const QString &value)
{
    // The two-argument arg() substitutes in one pass, so a "%1" or "%2" inside a label or a value
    // stays as it is.
    return QStringLiteral("%1 : %2").arg(label, value);
}

bool is_ascii_digits(const QString &piece)
{
    // QChar::isDigit() would also accept digits of other scripts, and subtracting '0' from those
    // in gib_one_decimal() would give wrong values.
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // An empty piece is no number: memory_gib() ends on one when the output is only whitespace.
    return !piece.isEmpty();
}

// Adds one to a string of decimal digits.
QString increment(QString digits)
{
    // The carry moves left through the nines: "129" has its 9 set to 0, then its 2 raised, giving
    // "130".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    // Reached when every digit was a nine: "99" has become "00" and ends as "100".
    return u'1' + digits;
}

} // namespace

QString runtime_line()
{
    return line(QStringLiteral("Qt"), QString::fromLatin1(qVersion()));
}

QStringList base_lines(const platform::HostFacts &facts, const QString &runtime,
                       const QString &root)
{
    return {
        line(QStringLiteral("Nom du PC"), facts.node),
        line(QStringLiteral("Système"), facts.system + u' ' + facts.release),
        line(QStringLiteral("Version"), facts.version),
        line(QStringLiteral("Architecture"), facts.machine),
        line(QStringLiteral("Processeur"),
             facts.processor.isEmpty() ? QStringLiteral("Non communiqué") : facts.processor),
        runtime,
        line(QStringLiteral("Dossier application"), root),
    };
}

QString gib_one_decimal(const QString &digits)
{
    constexpr unsigned SHIFT = 30;
    constexpr quint64 MASK = (quint64(1) << SHIFT) - 1;
    // Long division of the decimal digits by 2^30: the quotient's digits and the remainder.
    QString quotient;
    quint64 remainder = 0;
    for (const QChar c : digits) {
        // The remainder is below 2^30 here, so the sum stays below 10 * 2^30: it fits easily in 64
        // bits, and the shift below yields a single digit from 0 to 9.
        remainder = remainder * 10 + quint64(c.unicode() - u'0');
        const quint64 digit = remainder >> SHIFT;
        remainder &= MASK;
        // Leading zeros are left out of the quotient, but zeros after its first digit are kept.
        if (!quotient.isEmpty() || digit != 0)
            quotient.append(QChar(char16_t(u'0' + digit)));
    }
    if (quotient.isEmpty())
        quotient = QStringLiteral("0");
    // One more digit, then the rest decides the rounding: above half up, exactly half to even.
    const quint64 scaled = remainder * 10;
    quint64 tenth = scaled >> SHIFT;
    const quint64 rest = scaled & MASK;
    const quint64 half = quint64(1) << (SHIFT - 1);
    // 1342177280 bytes are 1.25 GiB: the tenth is 2 and the rest is exactly half, so the even 2
    // stays. 1879048192 bytes are 1.75 GiB: the 7 is odd and becomes 8.
    if (rest > half || (rest == half && tenth % 2 == 1))
        ++tenth;
    // Rounding can carry into the whole part: 2147483647 bytes give 1 and a tenth of 9 that rounds
    // up to 10, so the result is "2.0".
    if (tenth == 10) {
        tenth = 0;
        quotient = increment(quotient);
    }
    return quotient + u'.' + QChar(char16_t(u'0' + tenth));
}

std::optional<QString> memory_gib(const QString &wmic_output)
{
    // From the end: the last piece of digits only is the one that counts.
    qsizetype end = wmic_output.size();
    // Each pass drops trailing whitespace, then takes the piece before it. A heading followed by
    // "17179869184" and blank lines gives "16.0" on the first pass.
    while (end > 0) {
        while (end > 0 && wmic_output[end - 1].isSpace())
            --end;
        qsizetype start = end;
        while (start > 0 && !wmic_output[start - 1].isSpace())
            --start;
        const QString piece = wmic_output.mid(start, end - start);
        if (is_ascii_digits(piece))
            return gib_one_decimal(piece);
        end = start;
    }
    return std::nullopt;
}

QString decode_output(const QByteArray &bytes)
{
    // Qt's UTF-16 decoder reads the byte order from the mark, and drops it.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16).decode(bytes);
    // Without a mark: ASCII text in UTF-16 has a zero in every other byte, which no 8-bit code
    // page puts in a command's text.
    qsizetype odd_zeros = 0, even_zeros = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            ++(i % 2 ? odd_zeros : even_zeros);
    }
    const qsizetype pairs = bytes.size() / 2;
    // An odd number of bytes cannot be whole UTF-16 units, and empty input has no pairs to judge.
    if (pairs > 0 && bytes.size() % 2 == 0) {
        // Half of the pairs is enough, since characters outside Latin-1 have no zero high byte.
        // "42" as 34 00 32 00 has two pairs and two odd zeros, hence little-endian.
        if (odd_zeros * 2 >= pairs && even_zeros == 0)
            return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
        if (even_zeros * 2 >= pairs && odd_zeros == 0)
            return QStringDecoder(QStringConverter::Utf16BE).decode(bytes);
    }
    return QString::fromLocal8Bit(bytes);
}

std::optional<QString> memory_line(platform::Os os, std::optional<std::uint64_t> physical_memory)
{
    const auto line_of = [](const QString &gib) {
        return line(QStringLiteral("Mémoire RAM"), gib + QStringLiteral(" Go"));
    };
    const auto fallback = [&]() -> std::optional<QString> {
        if (!physical_memory)
            return std::nullopt;
        return line_of(gib_one_decimal(QString::number(*physical_memory)));
    };
    platform::RunResult run;
    // The path lookup is inside the try as well, so an exception from it or from the run leads to
    // the fallback and the rest of the sheet survives.
    try {
        run = platform::processes().run(
            {platform::program_path(platform::Program::Wmic, os, platform::system_folders()),
             platform::native_arg(QStringLiteral("computersystem")),
             platform::native_arg(QStringLiteral("get")),
             platform::native_arg(QStringLiteral("totalphysicalmemory"))},
            MEMORY_LIMIT);
    } catch (...) {
        return fallback();
    }
    if (run.outcome != platform::RunResult::Outcome::Finished)
        return fallback();
    const auto gib = memory_gib(decode_output(run.out));
    if (!gib)
        return fallback();
    return line_of(*gib);
}

QString compose(platform::Os os, const platform::HostFacts &facts,
                const std::filesystem::path &root, std::optional<std::uint64_t> physical_memory)
{
    QStringList lines = base_lines(facts, runtime_line(), shown::name(root));
    if (os == platform::Os::Windows) {
        // With no figure from either source, the sheet simply ends after the fixed lines.
        if (const auto memory = memory_line(os, physical_memory))
            lines.append(*memory);
    }
    return lines.join(u'\n');
}

} // namespace system_info
