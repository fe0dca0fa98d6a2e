// The ping's command line, the decoding of its output and the text of its result.
#include "fixtures.h"
#include "platform/process.h"
#include "tools/system/ping.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <optional>

using platform::Os;

// Tests the ping tool from the arguments it starts with to the text it shows. The argument list,
// the refused prefixes, the decoding and the result text run on tables, with the Os given as a
// value so that one machine checks the behaviour of several systems. Outside Windows, three more
// tests call ping::test_host with a real process: a slow script, a missing program, and a script
// that only PATH would lead to. Registering RunResult here lets it be a column of the result_text
// table.
Q_DECLARE_METATYPE(platform::RunResult)

using test_support::finished;
using test_support::texts_of;

namespace {

// Puts a folder of our own programs in front of PATH for one test.
class PathFront
{
public:
    // The old PATH is kept before it is changed, and the destructor puts it back even when a
    // failed check returns early from the test, so later tests don't inherit the change.
    explicit PathFront(const QString &folder) : saved_(qgetenv("PATH"))
    {
        // The folder goes first, so a search through PATH would meet its ping before the system's.
        // The old value follows, so other programs can still be found.
        qputenv("PATH", folder.toLocal8Bit() + ':' + saved_);
    }
    ~PathFront() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

} // namespace

// Fixed folders, so the Windows row expects C:\Windows\System32\PING.EXE whatever system runs the
// test.
const platform::SystemFolders FOLDERS = test_support::other_user_folders();

class TestPing : public QObject
{
    Q_OBJECT

private slots:
    void ping_arguments_data();
    void ping_arguments();
    void option_prefix_data();
    void option_prefix();
    void cp850_decodes_every_byte_as_icu_does();
    void decode_output_data();
    void decode_output();
    void result_text_data();
    void result_text();
#ifndef _WIN32
    // Programs of the test's own in the system ping's place, as shell scripts.
    void real_runner_stops_a_slow_ping();
    void real_runner_reports_a_missing_ping();
    void real_runner_ignores_a_ping_in_path();
#endif

#ifdef _WIN32
#else
#endif
};

void TestPing::ping_arguments_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("installed"); // the system folders' programs named ping
    QTest::addColumn<QStringList>("expected");
    // The installed list is empty, yet the full path is expected: on Windows the result doesn't
    // depend on the lookup. The count option is -n here and -c on the other systems.
    QTest::addRow("windows") << Os::Windows << "1.1.1.1" << QStringList()
                             << QStringList{QStringLiteral("C:\\Windows\\System32\\PING.EXE"),
                                            QStringLiteral("-n"), QStringLiteral("4"),
                                            QStringLiteral("1.1.1.1")};
    // Both places have a ping, and /usr/bin wins over /bin.
    QTest::addRow("linux") << Os::Other << "example.org"
                           << QStringList{QStringLiteral("/usr/bin/ping"),
                                          QStringLiteral("/bin/ping")}
                           << QStringList{QStringLiteral("/usr/bin/ping"), QStringLiteral("-c"),
                                          QStringLiteral("4"), QStringLiteral("example.org")};
    QTest::addRow("linux, /bin") << Os::Other << "example.org"
                                 << QStringList{QStringLiteral("/bin/ping")}
                                 << QStringList{QStringLiteral("/bin/ping"), QStringLiteral("-c"),
                                                QStringLiteral("4"), QStringLiteral("example.org")};
    QTest::addRow("macos") << Os::MacOS << QStringLiteral("::1")
                           << QStringList{QStringLiteral("/sbin/ping")}
                           << QStringList{QStringLiteral("/sbin/ping"), QStringLiteral("-c"),
                                          QStringLiteral("4"), QStringLiteral("::1")};
    // Never PATH's search: the start then fails with the system's message.
    QTest::addRow("none installed")
        << Os::Other << "example.org" << QStringList()
        << QStringList{QStringLiteral("/usr/bin/ping"), QStringLiteral("-c"), QStringLiteral("4"),
                       QStringLiteral("example.org")};
    // No shell: spaces and shell characters stay inside the one host argument.
    QTest::addRow("shell characters")
        << Os::Other << "a b; rm -rf ~ $(x)" << QStringList{QStringLiteral("/usr/bin/ping")}
        << QStringList{QStringLiteral("/usr/bin/ping"), QStringLiteral("-c"), QStringLiteral("4"),
                       QStringLiteral("a b; rm -rf ~ $(x)")};
}

void TestPing::ping_arguments()
{
    QFETCH(Os, os);
    QFETCH(QString, host);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    // The lambda takes the place of a look at the disk: a path exists when the row lists it.
    // texts_of works on a list, so the path is wrapped in one and the single text taken out.
    const auto program = platform::full_program_path(
        platform::Program::Ping, os, FOLDERS, [&installed](const platform::NativeString &path) {
            return installed.contains(texts_of({path}).front());
        });
    QCOMPARE(texts_of(ping::arguments(host, os, program)), expected);
}

void TestPing::option_prefix_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("refused"); // the refused prefix, empty when accepted
    // A host that starts with a dash would be read by ping as an option instead of an address.
    QTest::addRow("dash elsewhere") << Os::Other << "-f"
                                    << "-";
    QTest::addRow("dash on windows") << Os::Windows << "-t"
                                     << "-";
    QTest::addRow("slash on windows") << Os::Windows << "/t"
                                      << "/";
    // A slash opens an option only for Windows programs, so the same host is refused there and
    // accepted here.
    QTest::addRow("slash elsewhere") << Os::Other << "/t"
                                     << "";
    // Only the first character counts, as many host names have a dash inside.
    QTest::addRow("dash inside") << Os::Other << "my-host.example"
                                 << "";
    QTest::addRow("address") << Os::Windows << "192.0.2.1"
                             << "";
    // Dashes and slashes that an ANSI program may receive as '-' or '/': refused everywhere.
    for (const char16_t look_alike :
         {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\u2212', u'\uFE63',
          u'\uFF0D', u'\uFF0F', u'\u2215'}) {
        const QString prefix(QChar{look_alike});
        // Stricter than for the plain slash: U+FF0F and U+2215 are refused on Os::Other too, where
        // '/' itself is accepted.
        for (const Os os : {Os::Windows, Os::Other})
            QTest::addRow("U+%04X %s", unsigned(look_alike),
                          os == Os::Windows ? "windows" : "elsewhere")
                << os << prefix + QStringLiteral("t") << prefix;
        QTest::addRow("U+%04X inside", unsigned(look_alike))
            << Os::Windows << QStringLiteral("my") + prefix + QStringLiteral("host") << "";
    }
}

void TestPing::option_prefix()
{
    QFETCH(Os, os);
    QFETCH(QString, host);
    QFETCH(QString, refused);
    const auto prefix = ping::option_prefix(host, os);
    // An accepted host gives no prefix, which becomes the empty text that the row holds for that
    // case.
    QCOMPARE(prefix ? QString(*prefix) : QString(), refused);
    QCOMPARE(ping::refused_text(u'-'),
             QStringLiteral("Adresse invalide : elle ne peut pas commencer par « - »."));
}

void TestPing::cp850_decodes_every_byte_as_icu_does()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    // The bytes stand in order from 0 to 255, so a position in the decoded text is also the byte
    // it came from. The length of 256 checks that no byte is dropped or becomes two units.
    const QString decoded = ping::decode_cp850(all);
    QCOMPARE(decoded.size(), 256);
    QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
    // The lower half has to stay plain ASCII, control codes included; line breaks depend on it.
    for (int byte = 0; byte < 128; ++byte)
        QCOMPARE(decoded[byte].unicode(), char16_t(byte));

    // ICU's table moves some control codes of the lower half, so only the upper half is compared.
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open("ibm-850", &status);
    // ucnv_open gives no converter when it fails, so the status is checked before the converter is
    // used.
    QVERIFY2(U_SUCCESS(status), u_errorName(status));
    UChar icu[256];
    // Reads bytes 128 to 255. The buffer has twice the room needed, so the result can't be cut
    // short.
    const int32_t length = ucnv_toUChars(converter, icu, 256, all.constData() + 128, 128, &status);
    // Closed before the next check, because a failing QVERIFY2 returns at once and would leave the
    // converter open.
    ucnv_close(converter);
    QVERIFY2(U_SUCCESS(status), u_errorName(status));
    QCOMPARE(length, 128);
    QCOMPARE(decoded.mid(128), QString(reinterpret_cast<const QChar *>(icu), length));
}

void TestPing::decode_output_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The expected text shows the mapping: 0x82 is é, 0x87 is ç, 0x88 is ê and 0xFF is a no-break
    // space. Each CR LF pair becomes a single line feed.
    QTest::addRow("windows french reply")
        << Os::Windows
        << QByteArray("\r\nEnvoi d'une requ\x88te 'ping' sur 1.1.1.1\r\n"
                      "R\x82ponse de 1.1.1.1\xff: octets=32 temps=12 ms TTL=57\r\n"
                      "Paquets\xff: envoy\x82s = 4, re\x87us = 4, perdus = 0\r\n")
        << QStringLiteral("\nEnvoi d'une requête 'ping' sur 1.1.1.1\n"
                          "Réponse de 1.1.1.1\u00a0: octets=32 temps=12 ms TTL=57\n"
                          "Paquets\u00a0: envoyés = 4, reçus = 4, perdus = 0\n");
    // A lone \r is a line break of its own, but \r\n is only one: \r\r\n gives two breaks and \n\r
    // also gives two. The pairs have to be recognised before single returns are replaced, or each
    // \r\n would count double.
    QTest::addRow("lone carriage returns")
        << Os::Other << QByteArray("a\rb\r\r\nc\n\rd") << QStringLiteral("a\nb\n\nc\n\nd");
    QTest::addRow("utf-8 accents")
        << Os::Other << QByteArray("r\xc3\xa9ponse\n") << QStringLiteral("réponse\n");
    // The literal is split because 'b' is a hex digit and would be taken into the \xff escape. The
    // final 0xC3 starts a two-byte sequence that never ends, and it too becomes one U+FFFD.
    QTest::addRow("invalid utf-8") << Os::Other
                                   << QByteArray("a\xff"
                                                 "b\xc3")
                                   << QStringLiteral("a\ufffdb\ufffd");
    // The byte that reads as é in the Windows row is invalid here: code page 850 is used for
    // Windows only.
    QTest::addRow("cp850 bytes are not utf-8")
        << Os::MacOS << QByteArray("R\x82ponse") << QStringLiteral("R\ufffdponse");
}

void TestPing::decode_output()
{
    QFETCH(Os, os);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ping::decode_output(bytes, os), text);
}

void TestPing::result_text_data()
{
    using Outcome = platform::RunResult::Outcome;
    QTest::addColumn<platform::RunResult>("run");
    QTest::addColumn<QString>("text");
    // With text on both streams, only the standard output is shown.
    QTest::addRow("output preferred") << finished("out\n", "err\n") << "out\n";
    // The error stream gets the same clean-up of line ends, so \r\n arrives as \n.
    QTest::addRow("error when no output")
        << finished("", "ping: nohost: Name or service not known\r\n")
        << "ping: nohost: Name or service not known\n";
    QTest::addRow("both empty") << finished("", "") << "";
    // A program that never started has no output, so the text is built from the system's message
    // in error.
    platform::RunResult missing;
    missing.outcome = Outcome::FailedToStart;
    missing.error = QStringLiteral("No such file or directory");
    QTest::addRow("not startable")
        << missing
        << QStringLiteral("Impossible de lancer la commande ping : No such file or directory");
    // The partial output is there on purpose: after a time-out the message replaces it, and none
    // of it is shown.
    platform::RunResult stopped = finished("PING partial\n", "");
    stopped.outcome = Outcome::TimedOut;
    QTest::addRow("time-out") << stopped
                              << QStringLiteral(
                                     "La commande ping n’a pas répondu dans le délai de 20 "
                                     "secondes ; elle a été arrêtée.");
}

void TestPing::result_text()
{
    QFETCH(platform::RunResult, run);
    QFETCH(QString, text);
    QCOMPARE(ping::result_text(run, Os::Other), text);
}

#ifndef _WIN32
namespace {

// A shell script named ping in `folder`.
QString script_ping(const QTemporaryDir &folder, const QByteArray &body)
{
    QFile script(folder.filePath(QStringLiteral("ping")));
    // An empty result means that the script couldn't be written;
    // real_runner_ignores_a_ping_in_path checks for it.
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n" + body);
    // Closing writes out the buffered text. It also has to happen before the script is run, since
    // Linux refuses to execute a file that is still open for writing.
    script.close();
    // Without the owner's execute bit the script couldn't be started at all.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script.fileName();
}

} // namespace

void TestPing::real_runner_stops_a_slow_ping()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // exec puts sleep in the shell's place, so there is one process to stop. As a child, sleep
    // could outlive the shell and hold the output pipe open. Its 60 seconds are far beyond the 300
    // ms limit.
    const QString ping = script_ping(bin, "echo \"PING $4\"\nexec sleep 60\n");
    // The last argument names the program to start, which bypasses the usual choice. The message
    // is the fixed timeout_text(), even though the limit passed here is 300 ms.
    QCOMPARE(ping::test_host(QStringLiteral("192.0.2.1"), Os::Other, std::chrono::milliseconds(300),
                             platform::native_arg(ping)),
             ping::timeout_text());
}

void TestPing::real_runner_reports_a_missing_ping()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // The folder is empty, so the start fails with ENOENT. The expected reason is taken from
    // strerror, which keeps the test independent of the system's language and wording.
    QCOMPARE(ping::test_host(QStringLiteral("127.0.0.1"), Os::Other, ping::LIMIT,
                             platform::native_arg(empty.filePath(QStringLiteral("ping")))),
             ping::start_failure_text(QString::fromLocal8Bit(std::strerror(ENOENT))));
}

void TestPing::real_runner_ignores_a_ping_in_path()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // Checked first, because without the script in place the test would pass and prove nothing.
    QVERIFY(!script_ping(bin, "echo faux ping\n").isEmpty());
    // PATH has to be changed before test_host is called. No program is passed to that call, so the
    // tool makes its own choice while the script stands first in PATH.
    PathFront front(bin.path());
    // The system's ping, stopped early, or its failure: never the script.
    const QString result =
        ping::test_host(QStringLiteral("127.0.0.1"), Os::Other, std::chrono::milliseconds(300));
    // Only the script's words are ruled out; the rest depends on whether the machine has a ping
    // and how it answers. The full text is printed if the check fails.
    QVERIFY2(!result.contains(QStringLiteral("faux ping")), qPrintable(result));
}
#endif

#ifdef _WIN32
#else
#endif

QTEST_GUILESS_MAIN(TestPing)
#include "test_ping.moc"
