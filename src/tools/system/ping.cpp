/*
 * Runs the system's ping once against a host and turns whatever happens into one text to show.
 * test_host refuses a host that ping could read as an option, then builds the argument list, runs
 * it through the process seam under the time limit and hands the run to result_text. That one
 * picks the captured output or a failure sentence, decoding the bytes by the system's encoding and
 * folding line ends. Failures come back as French text just as results do, so the caller gets no
 * separate error signal.
 */
#include "tools/system/ping.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ping {

namespace {

// Bytes 0x80 to 0xFF of code page 850; the lower half is ASCII.
constexpr std::array<char16_t, 128> CP850_HIGH{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, //
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, //
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, //
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, //
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, //
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, //
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, //
};

} // namespace

// The count option differs by system: -n takes the count on Windows, while elsewhere -n means
// numeric output and -c takes the count. No end-of-options mark precedes the host, so
// option_prefix must have passed it first.
platform::Arguments arguments(const QString &host, platform::Os os,
                              const platform::NativeString &program)
{
    return {program,
            platform::native_arg(os == platform::Os::Windows ? QStringLiteral("-n")
                                                             : QStringLiteral("-c")),
            platform::native_arg(QString::number(COUNT)), platform::native_arg(host)};
}

// Looks at the first character alone and returns the one found, so that refused_text can quote it.
// A dash further on, as in "my-host", passes.
std::optional<QChar> option_prefix(const QString &host, platform::Os os)
{
    if (host.startsWith(u'-'))
        return QChar(u'-');
    // Dashes and slashes of other scripts, which a program reading its command line in an ANSI
    // code page may receive as '-' or '/' (Windows' best-fit mapping).
    static constexpr char16_t LOOK_ALIKES[] = {u'\u2010', u'\u2011', u'\u2012', u'\u2013',
                                               u'\u2014', u'\u2015', u'\u2212', u'\uFE63',
                                               u'\uFF0D', u'\uFF0F', u'\u2215'};
    // The emptiness test must come first, since front() needs a character; an empty host ends up
    // with no prefix.
    if (!host.isEmpty() && std::find(std::begin(LOOK_ALIKES), std::end(LOOK_ALIKES),
                                     host.front().unicode()) != std::end(LOOK_ALIKES))
        return host.front();
    // The Windows ping also takes its options after a slash.
    if (os == platform::Os::Windows && host.startsWith(u'/'))
        return QChar(u'/');
    return std::nullopt;
}

QString refused_text(QChar prefix)
{
    return QStringLiteral("Adresse invalide : elle ne peut pas commencer par « %1 ».").arg(prefix);
}

QString decode_cp850(const QByteArray &bytes)
{
    // One byte gives one character, so the final length is known and the loop fills all of the
    // uninitialised text.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        // char may be signed, so a byte from 0x80 up could give a negative index without this
        // cast. Byte 0x82 becomes CP850_HIGH[2], which is U+00E9.
        const auto code = static_cast<unsigned char>(byte);
        *out++ = QChar(code < 0x80 ? char16_t(code) : CP850_HIGH[code - 0x80]);
    }
    return text;
}

QString decode_utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString fold_line_ends(QString text)
{
    // The pairs go first: replacing the lone CR before them would turn each CR LF into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QString decode_output(const QByteArray &bytes, platform::Os os)
{
    return fold_line_ends(os == platform::Os::Windows ? decode_cp850(bytes) : decode_utf8(bytes));
}

QString start_failure_text(const QString &system_message)
{
    return QStringLiteral("Impossible de lancer la commande ping : %1").arg(system_message);
}

QString timeout_text()
{
    // The cast truncates to whole seconds, so a LIMIT of 20000 ms reads as 20.
    return QStringLiteral("La commande ping n’a pas répondu dans le délai de %1 secondes ;"
                          " elle a été arrêtée.")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(LIMIT).count());
}

QString result_text(const platform::RunResult &run, platform::Os os)
{
    switch (run.outcome) {
    case platform::RunResult::Outcome::FailedToStart:
        return start_failure_text(run.error);
    case platform::RunResult::Outcome::TimedOut:
        return timeout_text();
    case platform::RunResult::Outcome::Finished:
        break;
    }
    // The exit status plays no part here: a ping that ran to its end without an answer still shows
    // what it printed. Standard error counts only when standard output is empty.
    const QString out = decode_output(run.out, os);
    return out.isEmpty() ? decode_output(run.err, os) : out;
}

QString test_host(const QString &host, platform::Os os, std::chrono::milliseconds limit)
{
    return test_host(
        host, os, limit,
        platform::full_program_path(platform::Program::Ping, os, platform::system_folders()));
}

QString test_host(const QString &host, platform::Os os, std::chrono::milliseconds limit,
                  const platform::NativeString &program)
{
    // Checked again here so no path through the program hands an option to ping.
    if (const auto prefix = option_prefix(host, os))
        return refused_text(*prefix);
    // An exception from building the arguments or running the process becomes the start failure
    // text, so the caller has one kind of result to handle.
    try {
        return result_text(platform::processes().run(arguments(host, os, program), limit), os);
    } catch (const std::exception &failure) {
        return start_failure_text(QString::fromLocal8Bit(failure.what()));
    }
}

} // namespace ping
