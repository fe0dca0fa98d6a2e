/*
 * Makes passwords, rates them and names the clipboard formats that mark them as secret. The string
 * from alphabet() feeds generate(), and its size with the length feeds entropy_text(), which words
 * the figure of entropy_bits() and the rating of strength().
 */
#include "tools/security/password/password.h"

#include "common/secure_random.h"

#include <cmath>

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
    // Removed after joining, so the rule covers every class and the string's size is the true
    // number of choices for the entropy.
    if (classes.exclude_ambiguous) {
        const QString ambiguous = QString::fromUtf16(AMBIGUOUS);
        result.removeIf([&ambiguous](QChar c) { return ambiguous.contains(c); });
    }
    return result;
}

QString generate(const QString &alphabet, int length)
{
    QString result;
    if (alphabet.isEmpty())
        return result;
    result.reserve(length);
    for (int i = 0; i < length; ++i)
        result += alphabet[secure::random_below(std::uint32_t(alphabet.size()))];
    return result;
}

// Length times log2 of the alphabet size, to one decimal: 16 characters from 75 give 99.7 bits. A
// single-character alphabet gives 0, an empty one no value.
std::optional<double> entropy_bits(int alphabet_size, int length)
{
    if (alphabet_size <= 0 || length < 0)
        return std::nullopt;
    // Rounded first, so that the strength always agrees with the figure shown.
    return std::round(double(length) * std::log2(double(alphabet_size)) * 10.0) / 10.0;
}

// Each limit belongs to the higher rating: 79.96 bits are rounded to 80.0 beforehand and so read
// "forte".
QString strength(double bits)
{
    if (bits < 50)
        return QStringLiteral("faible");
    if (bits < 80)
        return QStringLiteral("moyenne");
    if (bits < 128)
        return QStringLiteral("forte");
    return QStringLiteral("très forte");
}

QString entropy_text(int alphabet_size, int length)
{
    const auto bits = entropy_bits(alphabet_size, length);
    if (!bits)
        return {};
    // 'f' with one decimal always writes a full stop, whatever the locale.
    return QStringLiteral("Entropie : %1 bits (%2)")
        .arg(QString::number(*bits, 'f', 1), strength(*bits));
}

std::vector<std::pair<QString, QByteArray>> secret_clipboard_formats(platform::Os os)
{
    switch (os) {
    case platform::Os::Windows: {
        // Registered clipboard formats, named the way Qt maps a MIME type onto one; a DWORD 0
        // says "no" to the history and to the cloud clipboard.
        const QByteArray dword_zero(4, '\0');
        const auto registered = [](const char *name) {
            return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
                .arg(QLatin1StringView(name));
        };
        return {{registered("ExcludeClipboardContentFromMonitorProcessing"), dword_zero},
                {registered("CanIncludeInClipboardHistory"), dword_zero},
                {registered("CanUploadToCloudClipboard"), dword_zero}};
    }
    case platform::Os::Other:
        return {{QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")}};
    case platform::Os::MacOS:
        break;
    }
    // macOS gets no extra format.
    return {};
}

} // namespace password
