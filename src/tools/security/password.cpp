/*
 * Makes a password in two steps: alphabet() joins the chosen character classes, then generate()
 * draws each character from that string.
 */
#include "tools/security/password.h"

#include "common/secure_random.h"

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

QString generate(const QString &alphabet, int length)
{
    QString result;
    // Without any class there is no index to draw, so the result stays empty.
    if (alphabet.isEmpty())
        return result;
    result.reserve(length);
    for (int i = 0; i < length; ++i)
        result += alphabet[secure::random_below(std::uint32_t(alphabet.size()))];
    return result;
}

} // namespace password
