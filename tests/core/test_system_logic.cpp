/*
 * Checks the logic behind the ping test, the ping monitor, the system sheet and the maintenance
 * commands, mainly by passing fixed input to a function and comparing the text or argument list it
 * returns. Table tests come in pairs: a _data slot adds the rows and the slot it is named after
 * runs once for each. Two pieces of process-wide state are replaced for the length of a scope,
 * PATH and the registered process runner, and the destructors of small helper objects put them
 * back or clear them. A few tests ask the running system instead, and compare its facts with a
 * second source such as uname, grep or Qt.
 */
#include "common/csv_file.h"
#include "common/paths.h"
#include "fixtures.h"
#include "platform/host.h"
#include "platform/process.h"
#include "tools/system/maintenance.h"
#include "tools/system/ping.h"
#include "tools/system/ping_monitor.h"
#include "tools/system/system_info.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <optional>

using platform::Os;
using namespace Qt::StringLiterals;

// Values of these types sit in test columns, which hold them by meta-type; the declarations let
// addColumn and QFETCH name them.
Q_DECLARE_METATYPE(platform::RunResult)
Q_DECLARE_METATYPE(std::optional<std::uint64_t>)

using test_support::finished;
using test_support::texts_of;

namespace {

// A Windows of another user, whose name holds a space and a single quote.
const platform::SystemFolders FOLDERS{
    paths::from_text(QStringLiteral("C:\\Windows\\System32")),
    paths::from_text(QStringLiteral("C:\\Windows")),
    paths::from_text(QStringLiteral("C:\\Users\\Jean O'Neil\\AppData\\Local"))};

// Puts a folder of our own programs in front of PATH for one test.
class PathFront
{
public:
    // Takes the old PATH before the body overwrites it. With alone set, the folder becomes the
    // whole PATH, so programs installed on the machine can no longer be found by name.
    explicit PathFront(const QString &folder, bool alone = false) : saved_(qgetenv("PATH"))
    {
        // The folder goes first because the search takes the first match. The colon is the Unix
        // separator, and the tests that use this class are built only outside Windows.
        qputenv("PATH", alone ? folder.toLocal8Bit() : folder.toLocal8Bit() + ':' + saved_);
    }
    // Restoring in the destructor matters because a failed QCOMPARE or QVERIFY returns from the
    // test at once; a restore written at the end of the test would be skipped and later tests
    // would keep the changed PATH.
    ~PathFront() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

} // namespace

// The private slots are the tests, and QtTest finds them by name through the meta-object. A table
// and its test are tied only by the _data suffix, so rename them together.
class TestSystemLogic : public QObject
{
    Q_OBJECT

private slots:
    void monitor_statistics_data();
    void monitor_statistics();
    void monitor_probe_line_and_history();
    void monitor_parses_ping_lines_data();
    void monitor_parses_ping_lines();
    void monitor_reports_each_probe_once();
    void monitor_scale_data();
    void monitor_scale();
    void monitor_csv_rows();
    void monitor_arguments_data();
    void monitor_arguments();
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
    // A ping of the test's own, found through PATH: Windows looks in its system folder first,
    // so there the runner's limit and start failure are tested on a program of the tests.
    void real_runner_stops_a_slow_ping();
    void real_runner_reports_a_missing_ping();
#endif

    void memory_rounding_data();
    void memory_rounding();
    void memory_from_wmic_data();
    void memory_from_wmic();
    void wmic_output_in_any_encoding_data();
    void wmic_output_in_any_encoding();
    void memory_falls_back_on_the_system_total_data();
    void memory_falls_back_on_the_system_total();
#ifdef _WIN32
    void memory_line_on_this_system();
#endif
    void sheet_has_seven_lines();

    void cpu_model_name_data();
    void cpu_model_name();
    void windows_release_data();
    void windows_release();
    void windows_facts();
    void windows_processor_data();
    void windows_processor();
#ifdef _WIN32
    void windows_facts_are_the_system_texts();
#else
    void linux_facts_are_the_kernel_texts();
#endif

    void maintenance_command_lines_data();
    void maintenance_command_lines();
    void maintenance_quotes_arguments_with_spaces();
    void maintenance_texts();
};

// Windows gets the full path below the system folder and counts with -n; the other systems get the
// bare name ping and -c. Both send four probes, and an IPv6 address changes nothing in the list.
void TestSystemLogic::ping_arguments_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("windows") << Os::Windows << "1.1.1.1"
                             << QStringList{QStringLiteral("C:\\Windows\\System32\\PING.EXE"),
                                            QStringLiteral("-n"), QStringLiteral("4"),
                                            QStringLiteral("1.1.1.1")};
    QTest::addRow("linux") << Os::Other << "example.org"
                           << QStringList{QStringLiteral("ping"), QStringLiteral("-c"),
                                          QStringLiteral("4"), QStringLiteral("example.org")};
    QTest::addRow("macos") << Os::MacOS << QStringLiteral("::1")
                           << QStringList{QStringLiteral("ping"), QStringLiteral("-c"),
                                          QStringLiteral("4"), QStringLiteral("::1")};
    // No shell: spaces and shell characters stay inside the one host argument.
    QTest::addRow("shell characters")
        << Os::Other << "a b; rm -rf ~ $(x)"
        << QStringList{QStringLiteral("ping"), QStringLiteral("-c"), QStringLiteral("4"),
                       QStringLiteral("a b; rm -rf ~ $(x)")};
}

void TestSystemLogic::ping_arguments()
{
    QFETCH(Os, os);
    QFETCH(QString, host);
    QFETCH(QStringList, expected);
    QCOMPARE(texts_of(ping::arguments(host, os, FOLDERS)), expected);
}

// A host that starts like an option would be read as one by ping. A dash is refused on both
// systems, a slash only on Windows, where it also starts options, and neither matters further
// inside the name.
void TestSystemLogic::option_prefix_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("refused"); // the refused prefix, empty when accepted
    QTest::addRow("dash elsewhere") << Os::Other << "-f"
                                    << "-";
    QTest::addRow("dash on windows") << Os::Windows << "-t"
                                     << "-";
    QTest::addRow("slash on windows") << Os::Windows << "/t"
                                      << "/";
    QTest::addRow("slash elsewhere") << Os::Other << "/t"
                                     << "";
    QTest::addRow("dash inside") << Os::Other << "my-host.example"
                                 << "";
    QTest::addRow("address") << Os::Windows << "192.0.2.1"
                             << "";
    // Dashes and slashes that an ANSI program may receive as '-' or '/': refused everywhere.
    for (const char16_t look_alike :
         {u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\u2212', u'\uFE63',
          u'\uFF0D', u'\uFF0F', u'\u2215'}) {
        // Each of the 11 characters gives three rows: in front of "t" on both systems, where that
        // same character is reported back, and in the middle of a name, where it is accepted.
        const QString prefix(QChar{look_alike});
        for (const Os os : {Os::Windows, Os::Other})
            QTest::addRow("U+%04X %s", unsigned(look_alike),
                          os == Os::Windows ? "windows" : "elsewhere")
                << os << prefix + QStringLiteral("t") << prefix;
        QTest::addRow("U+%04X inside", unsigned(look_alike))
            << Os::Windows << QStringLiteral("my") + prefix + QStringLiteral("host") << "";
    }
}

void TestSystemLogic::option_prefix()
{
    QFETCH(Os, os);
    QFETCH(QString, host);
    QFETCH(QString, refused);
    const auto prefix = ping::option_prefix(host, os);
    // An accepted host gives no prefix, which is turned into an empty string here so that one text
    // column can describe both results.
    QCOMPARE(prefix ? QString(*prefix) : QString(), refused);
    QCOMPARE(ping::refused_text(u'-'),
             QStringLiteral("Adresse invalide : elle ne peut pas commencer par « - »."));
}

// Decodes all 256 byte values in one go, so that a wrong or missing table entry shows up whatever
// text ping prints. The lower half must be plain ASCII and the upper half must agree with ICU.
void TestSystemLogic::cp850_decodes_every_byte_as_icu_does()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString decoded = ping::decode_cp850(all);
    // One character for each byte; the comparisons by index below rely on it.
    QCOMPARE(decoded.size(), 256);
    QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
    for (int byte = 0; byte < 128; ++byte)
        QCOMPARE(decoded[byte].unicode(), char16_t(byte));

    // ICU's table moves some control codes of the lower half, so only the upper half is compared.
    UErrorCode status = U_ZERO_ERROR;
    // ICU reports errors through status, and its functions do nothing when it already holds a
    // failure. It is therefore checked after opening, before the converter is used.
    UConverter *converter = ucnv_open("ibm-850", &status);
    QVERIFY2(U_SUCCESS(status), u_errorName(status));
    UChar icu[256];
    // Skips the first 128 bytes and converts the other 128. The buffer has room for 256 units,
    // more than the 128 that a single-byte code page can give here.
    const int32_t length = ucnv_toUChars(converter, icu, 256, all.constData() + 128, 128, &status);
    // Closed before the checks, since a failing check leaves the function and would leave the
    // converter open.
    ucnv_close(converter);
    QVERIFY2(U_SUCCESS(status), u_errorName(status));
    QCOMPARE(length, 128);
    QCOMPARE(decoded.mid(128), QString(reinterpret_cast<const QChar *>(icu), length));
}

// On Windows the bytes are read as code page 850, elsewhere as UTF-8, and line ends become a
// single \n in both cases.
void TestSystemLogic::decode_output_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // In code page 850 the bytes 88, 82 and 87 are ê, é and ç, and FF is a no-break space, which
    // must survive as U+00A0 and not turn into an ordinary space.
    QTest::addRow("windows french reply")
        << Os::Windows
        << QByteArray("\r\nEnvoi d'une requ\x88te 'ping' sur 1.1.1.1\r\n"
                      "R\x82ponse de 1.1.1.1\xff: octets=32 temps=12 ms TTL=57\r\n"
                      "Paquets\xff: envoy\x82s = 4, re\x87us = 4, perdus = 0\r\n")
        << QStringLiteral("\nEnvoi d'une requête 'ping' sur 1.1.1.1\n"
                          "Réponse de 1.1.1.1\u00a0: octets=32 temps=12 ms TTL=57\n"
                          "Paquets\u00a0: envoyés = 4, reçus = 4, perdus = 0\n");
    // A \r\n pair counts as one line end and a \r without \n as another. After b, \r\r\n is thus
    // two line ends, and after c so is \n\r.
    QTest::addRow("lone carriage returns")
        << Os::Other << QByteArray("a\rb\r\r\nc\n\rd") << QStringLiteral("a\nb\n\nc\n\nd");
    QTest::addRow("utf-8 accents")
        << Os::Other << QByteArray("r\xc3\xa9ponse\n") << QStringLiteral("réponse\n");
    // FF can never occur in UTF-8, and the final C3 announces a second byte that does not come;
    // each becomes U+FFFD. The literal is cut in two because the b would otherwise be read as a
    // further digit of \xff.
    QTest::addRow("invalid utf-8") << Os::Other
                                   << QByteArray("a\xff"
                                                 "b\xc3")
                                   << QStringLiteral("a\ufffdb\ufffd");
    QTest::addRow("cp850 bytes are not utf-8")
        << Os::MacOS << QByteArray("R\x82ponse") << QStringLiteral("R\ufffdponse");
}

void TestSystemLogic::decode_output()
{
    QFETCH(Os, os);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ping::decode_output(bytes, os), text);
}

// Normal output comes before error output, which is shown only when there is nothing else. A run
// that did not start or was stopped gives a message in place of either.
void TestSystemLogic::result_text_data()
{
    using Outcome = platform::RunResult::Outcome;
    QTest::addColumn<platform::RunResult>("run");
    QTest::addColumn<QString>("text");
    QTest::addRow("output preferred") << finished("out\n", "err\n") << "out\n";
    // The error text goes through the same line end clean-up as the output: \r\n arrives as \n.
    QTest::addRow("error when no output")
        << finished("", "ping: nohost: Name or service not known\r\n")
        << "ping: nohost: Name or service not known\n";
    QTest::addRow("both empty") << finished("", "") << "";
    platform::RunResult missing;
    missing.outcome = Outcome::FailedToStart;
    missing.error = QStringLiteral("No such file or directory");
    QTest::addRow("not startable")
        << missing
        << QStringLiteral("Impossible de lancer la commande ping : No such file or directory");
    // The partial output must not appear; the time-out message replaces it.
    platform::RunResult stopped = finished("PING partial\n", "");
    stopped.outcome = Outcome::TimedOut;
    QTest::addRow("time-out") << stopped
                              << QStringLiteral(
                                     "La commande ping n’a pas répondu dans le délai de 20 "
                                     "secondes ; elle a été arrêtée.");
}

void TestSystemLogic::result_text()
{
    QFETCH(platform::RunResult, run);
    QFETCH(QString, text);
    QCOMPARE(ping::result_text(run, Os::Other), text);
}

#ifndef _WIN32
void TestSystemLogic::real_runner_stops_a_slow_ping()
{
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QFile script(bin.filePath(QStringLiteral("ping")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script answers at once and then hangs. With exec the sleep takes over the shell's own
    // process, so stopping that process ends the sleep as well and leaves no child holding the
    // output pipe.
    script.write("#!/bin/sh\necho \"PING $4\"\nexec sleep 60\n");
    // Writes are buffered, so the file has to be closed before anything runs it; otherwise the
    // shell might find it empty.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Declared after the folder and so destroyed before it: PATH stops naming the folder before
    // the folder is deleted.
    PathFront front(bin.path());

    // The limit of 300 ms is far below the 60 seconds of sleep, so only a stopped run can return
    // the expected text, and the test stays short.
    QCOMPARE(
        ping::test_host(QStringLiteral("192.0.2.1"), Os::Other, std::chrono::milliseconds(300)),
        ping::timeout_text());
}

void TestSystemLogic::real_runner_reports_a_missing_ping()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // An empty folder as the whole PATH makes the start fail even where a real ping is installed.
    PathFront alone(empty.path(), true);
    // The reason is built with strerror rather than written out, because its wording depends on
    // the system and its language.
    QCOMPARE(ping::test_host(QStringLiteral("127.0.0.1"), Os::Other),
             ping::start_failure_text(QString::fromLocal8Bit(std::strerror(ENOENT))));
}
#endif

// Covers the rounding rule at its edges. A tenth of a GiB is not a whole number of bytes, so ties
// exist only at values such as 1.25 and 0.75, and they go to the even digit: 1.2 and 0.8.
void TestSystemLogic::memory_rounding_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("gib");
    QTest::addRow("16 GiB") << "17179869184"
                            << "16.0";
    QTest::addRow("below 16") << "17055752192"
                              << "15.9";
    QTest::addRow("tie to even, down") << "1342177280"
                                       << "1.2";
    QTest::addRow("tie to even, up") << "805306368"
                                     << "0.8";
    QTest::addRow("carry into the units") << "10737418239"
                                          << "10.0";
    QTest::addRow("zero") << "0"
                          << "0.0";
    // A twentieth of a GiB is 53687091.2 bytes, so this count lies just under 0.05 and rounds down
    // to 0.0.
    QTest::addRow("just below a twentieth") << "53687091"
                                            << "0.0";
    QTest::addRow("leading zeros") << "0017179869184"
                                   << "16.0";
    // Past 2^53 a double loses the last byte and would call this a tie rounded down.
    QTest::addRow("exact beyond doubles") << "288230376420147201"
                                          << "268435456.3";
    // A number of 31 digits fits no built-in integer, so the division has to work on the decimal
    // text. The result is exactly 5^30, with a zero tenth.
    QTest::addRow("beyond 64 bits") << "1000000000000000000000000000000"
                                    << "931322574615478515625.0";
}

void TestSystemLogic::memory_rounding()
{
    QFETCH(QString, bytes);
    QFETCH(QString, gib);
    QCOMPARE(system_info::gib_one_decimal(bytes), gib);
}

// The text is cut at white space and the last piece made only of digits is the byte count. The
// heading, the doubled \r and the empty last line of real wmic output are thereby passed over.
void TestSystemLogic::memory_from_wmic_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<std::optional<QString>>("gib");
    QTest::addRow("wmic output") << "TotalPhysicalMemory  \r\r\n17055752192  \r\r\n\r\r\n"
                                 << std::optional<QString>(QStringLiteral("15.9"));
    QTest::addRow("last digit piece wins") << QStringLiteral("12 a 17179869184\tb34 x\u00a0")
                                           << std::optional<QString>(QStringLiteral("16.0"));
    QTest::addRow("none") << "TotalPhysicalMemory\r\nErreur 0x80041003\r\n"
                          << std::optional<QString>();
    QTest::addRow("empty") << "" << std::optional<QString>();
    // The minus sign stays part of the piece, which is then not all digits; the number behind it
    // must not be picked out.
    QTest::addRow("sign is not a digit") << "-17179869184" << std::optional<QString>();
}

void TestSystemLogic::memory_from_wmic()
{
    QFETCH(QString, output);
    QFETCH(std::optional<QString>, gib);
    QCOMPARE(system_info::memory_gib(output), gib);
}

namespace {

// The order decides which half of each unit is written first. Text in the ASCII range has a zero
// high byte, so "17" is 31 00 37 00 in little endian and 00 31 00 37 in big endian.
QByteArray utf16(const QString &text, bool little_endian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const auto unit = c.unicode();
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        bytes.append(little_endian ? low : high).append(little_endian ? high : low);
    }
    return bytes;
}

// Answers every run with one result while it lives.
class CannedRunner final : public platform::ProcessRunner
{
public:
    // The result is moved in before the object registers itself, so a run asked for afterwards
    // already finds its answer. The registration holds this object's address, so it must not move.
    explicit CannedRunner(platform::RunResult result) : result_(std::move(result))
    {
        platform::set_processes(this);
    }
    // Clears the registration so that no pointer to a dead object stays behind; an earlier runner
    // is not brought back.
    ~CannedRunner() override { platform::set_processes(nullptr); }
    // Arguments and time limit are ignored: these tests are about how a result is read, not about
    // which command is started.
    platform::RunResult run(const platform::Arguments &, std::chrono::milliseconds) override
    {
        return result_;
    }
    std::optional<QString> start_detached(const platform::Arguments &) override { return {}; }

private:
    platform::RunResult result_;
};

} // namespace

// The same text goes through each encoding and must give the same 15.9, with or without a byte
// order mark. Without one, the encoding has to be recognised from the bytes themselves.
void TestSystemLogic::wmic_output_in_any_encoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("gib");
    const QString text = QStringLiteral("TotalPhysicalMemory  \r\r\n17055752192  \r\r\n\r\r\n");
    const std::optional<QString> gib(QStringLiteral("15.9"));
    QTest::addRow("UTF-16 LE with a mark") << "\xFF\xFE" + utf16(text, true) << gib;
    QTest::addRow("UTF-16 LE without a mark") << utf16(text, true) << gib;
    QTest::addRow("UTF-16 BE with a mark") << "\xFE\xFF" + utf16(text, false) << gib;
    QTest::addRow("UTF-16 BE without a mark") << utf16(text, false) << gib;
    QTest::addRow("code page") << text.toLatin1() << gib;
    QTest::addRow("code page, even length")
        << QByteArray("1342177280") << std::optional<QString>(QStringLiteral("1.2"));
    // A correctly decoded error text still holds no number, so the result is empty; decoding and
    // reading fail separately.
    QTest::addRow("UTF-16 error text")
        << "\xFF\xFE" + utf16(QStringLiteral("Erreur 0x80041003\r\n"), true)
        << std::optional<QString>();
}

void TestSystemLogic::wmic_output_in_any_encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, gib);
    QCOMPARE(system_info::memory_gib(system_info::decode_output(bytes)), gib);
}

// The expected line is 1.2 when wmic's number is used and 16.0 when the system total is, so each
// row shows the source that was chosen. Without either there is no line at all.
void TestSystemLogic::memory_falls_back_on_the_system_total_data()
{
    QTest::addColumn<platform::RunResult>("run");
    QTest::addColumn<std::optional<std::uint64_t>>("physical");
    QTest::addColumn<std::optional<QString>>("line");
    const std::optional<std::uint64_t> sixteen(17179869184u);
    const std::optional<QString> from_wmic(QStringLiteral("Mémoire RAM : 1.2 Go"));
    const std::optional<QString> from_system(QStringLiteral("Mémoire RAM : 16.0 Go"));
    QTest::addRow("wmic answers") << finished("TotalPhysicalMemory\r\n1342177280\r\n") << sixteen
                                  << from_wmic;
    platform::RunResult missing;
    missing.outcome = platform::RunResult::Outcome::FailedToStart;
    QTest::addRow("wmic missing") << missing << sixteen << from_system;
    platform::RunResult stopped = finished("TotalPhysicalMemory\r\n1342177280\r\n");
    // Only the outcome is changed, and the usable number stays in the output. The row passes only
    // if the outcome is looked at before the text.
    stopped.outcome = platform::RunResult::Outcome::TimedOut;
    QTest::addRow("wmic stopped") << stopped << sixteen << from_system;
    QTest::addRow("wmic says no number")
        << finished("", "Erreur : classe non valide.\r\n") << sixteen << from_system;
    QTest::addRow("neither") << missing << std::optional<std::uint64_t>()
                             << std::optional<QString>();
}

void TestSystemLogic::memory_falls_back_on_the_system_total()
{
    QFETCH(platform::RunResult, run);
    QFETCH(std::optional<std::uint64_t>, physical);
    QFETCH(std::optional<QString>, line);
    // The runner must outlive the call below, which reaches it through the global registration and
    // not through a parameter.
    const CannedRunner runner(run);
    QCOMPARE(system_info::memory_line(platform::Os::Windows, physical), line);
}

#ifdef _WIN32
void TestSystemLogic::memory_line_on_this_system()
{
    // Wine's wmic writes UTF-16 into the pipe; the system's own total serves where it fails.
    const QRegularExpression shape(QStringLiteral("^Mémoire RAM : \\d+\\.\\d Go$"));
    // Passing no total shuts off the fallback, so this checks wmic alone. The value must then
    // equal the separately read total once both are rounded to one decimal.
    const auto from_wmic = system_info::memory_line(platform::Os::Windows, std::nullopt);
    QVERIFY(from_wmic);
    QVERIFY2(shape.match(*from_wmic).hasMatch(), qPrintable(*from_wmic));
    const auto total = platform::total_physical_memory();
    QVERIFY(total && *total > 0);
    QCOMPARE(*from_wmic, QStringLiteral("Mémoire RAM : %1 Go")
                             .arg(system_info::gib_one_decimal(QString::number(*total))));
}
#endif

void TestSystemLogic::sheet_has_seven_lines()
{
    platform::HostFacts facts;
    facts.node = QStringLiteral("poste-1");
    facts.system = QStringLiteral("Linux");
    facts.release = QStringLiteral("6.1.0-18-amd64");
    facts.version = QStringLiteral("#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    facts.machine = QStringLiteral("x86_64");
    // The memory size is handed over but must leave no trace in the sheet for Os::Other; the list
    // below is compared in full, order included.
    const QString sheet = system_info::compose(Os::Other, facts, "/opt/tavrendo", 17179869184u);
    QCOMPARE(sheet.split(u'\n'),
             (QStringList{QStringLiteral("Nom du PC : poste-1"),
                          QStringLiteral("Système : Linux 6.1.0-18-amd64"),
                          QStringLiteral("Version : #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"),
                          QStringLiteral("Architecture : x86_64"),
                          QStringLiteral("Processeur : Non communiqué"),
                          QStringLiteral("Qt : ") + QString::fromLatin1(qVersion()),
                          QStringLiteral("Dossier application : /opt/tavrendo")}));
    QVERIFY(!sheet.endsWith(u'\n'));

    facts.processor = QStringLiteral("AMD EPYC 7763 64-Core Processor");
    QCOMPARE(
        system_info::base_lines(facts, system_info::runtime_line(), QStringLiteral("/x")).at(4),
        QStringLiteral("Processeur : AMD EPYC 7763 64-Core Processor"));
}

void TestSystemLogic::cpu_model_name_data()
{
    QTest::addColumn<QByteArray>("cpuinfo");
    QTest::addColumn<QString>("name");
    // Two processors are listed with different names, and the first "model name" wins. The spaces
    // and the tab around the colon are not part of the name.
    QTest::addRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                       "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n\n"
                                       "processor\t: 1\nmodel name\t: Other\n")
                         << "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
    // Some processors are listed without a "model name" line. The result is then empty, and no
    // other line is taken in its place.
    QTest::addRow("none") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd08\n")
                          << "";
    QTest::addRow("empty") << QByteArray() << "";
}

void TestSystemLogic::cpu_model_name()
{
    QFETCH(QByteArray, cpuinfo);
    QFETCH(QString, name);
    QCOMPARE(platform::cpu_model_name(cpuinfo), name);
}

// Version 10.0 covers several releases, so the build decides: 21999 is still 10, and 22000 is the
// first 11. Servers are named by build too, which is why the flag is needed, and an unknown
// version falls back on major.minor, here 11.0.
void TestSystemLogic::windows_release_data()
{
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<uint>("build");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("release");
    QTest::addRow("10 22H2") << 10u << 0u << 19045u << false << "10";
    QTest::addRow("last build of 10") << 10u << 0u << 21999u << false << "10";
    QTest::addRow("first build of 11") << 10u << 0u << 22000u << false << "11";
    QTest::addRow("11 23H2") << 10u << 0u << 22631u << false << "11";
    QTest::addRow("8.1") << 6u << 3u << 9600u << false << "8.1";
    QTest::addRow("7") << 6u << 1u << 7601u << false << "7";
    QTest::addRow("server 2022") << 10u << 0u << 20348u << true << "Server 2022";
    QTest::addRow("server 2019") << 10u << 0u << 17763u << true << "Server 2019";
    QTest::addRow("server 2016") << 10u << 0u << 14393u << true << "Server 2016";
    QTest::addRow("unknown future") << 11u << 0u << 30000u << false << "11.0";
}

void TestSystemLogic::windows_release()
{
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(uint, build);
    QFETCH(bool, server);
    QFETCH(QString, release);
    // The braces fill the version in the order major, minor, build, server; swapping fields of the
    // same type would still compile.
    QCOMPARE(platform::windows_release({major, minor, build, server}), release);
}

void TestSystemLogic::windows_facts()
{
    // The version passes through two functions here: windows_facts turns the numbers into a
    // release and a version text, and base_lines sets them in the sheet. Only the first five lines
    // are compared, leaving out the Qt line and the folder.
    const auto facts = platform::windows_facts(
        QStringLiteral("BUREAU-7"), {10, 0, 22631, false}, QStringLiteral("AMD64"),
        QStringLiteral("Intel64 Family 6 Model 158 Stepping 10, GenuineIntel"));
    QCOMPARE(
        system_info::base_lines(facts, system_info::runtime_line(), QStringLiteral("C:\\Outils"))
            .mid(0, 5),
        (QStringList{
            QStringLiteral("Nom du PC : BUREAU-7"), QStringLiteral("Système : Windows 11"),
            QStringLiteral("Version : 10.0.22631"), QStringLiteral("Architecture : AMD64"),
            QStringLiteral("Processeur : Intel64 Family 6 Model 158 Stepping 10, GenuineIntel")}));
}

// The name string is preferred with its padding removed at both ends, while the run of spaces
// inside the E8400 name is kept. A blank name counts as missing, and then the identifier is shown.
void TestSystemLogic::windows_processor_data()
{
    QTest::addColumn<std::optional<QString>>("name_string");
    QTest::addColumn<QString>("shown");
    const QString identifier = QStringLiteral("AMD64 Family 26 Model 2 Stepping 1, AuthenticAMD");
    QTest::addRow("name") << std::optional<QString>(
                                 QStringLiteral("AMD Ryzen 7 9700X 8-Core Processor      "))
                          << QStringLiteral("AMD Ryzen 7 9700X 8-Core Processor");
    QTest::addRow("padded on the left")
        << std::optional<QString>(
               QStringLiteral("        Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz"))
        << QStringLiteral("Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz");
    QTest::addRow("blank") << std::optional<QString>(QStringLiteral("   ")) << identifier;
    QTest::addRow("missing") << std::optional<QString>() << identifier;
}

void TestSystemLogic::windows_processor()
{
    QFETCH(std::optional<QString>, name_string);
    QFETCH(QString, shown);
    QCOMPARE(platform::windows_processor(
                 name_string, QStringLiteral("AMD64 Family 26 Model 2 Stepping 1, AuthenticAMD")),
             shown);
}

#ifdef _WIN32
void TestSystemLogic::windows_facts_are_the_system_texts()
{
    // Qt reads the same facts its own way.
    const auto facts = platform::host_facts();
    QCOMPARE(facts.system, QStringLiteral("Windows"));
    QCOMPARE(facts.version, QSysInfo::kernelVersion());
    // Three parts mean major.minor.build, with no fourth revision number.
    QCOMPARE(facts.version.split(u'.').size(), 3);
    // The release as the version numbers name it (Qt 6 says "unknown" for a release it does
    // not support, such as the Windows 7 that Wine plays).
    QCOMPARE(facts.release, test_support::windows_release_name());
    // Compared in lower case because the two sources may spell the same computer name with
    // different capitals.
    QCOMPARE(facts.node.toLower(), QSysInfo::machineHostName().toLower());
    QVERIFY(!facts.node.isEmpty());
    QCOMPARE(facts.machine, qEnvironmentVariable("PROCESSOR_ARCHITECTURE"));
    // Qt's registry reader gives the processor's name string.
    const QString name =
        QSettings(QStringLiteral(
                      "HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
                  QSettings::NativeFormat)
            .value(QStringLiteral("ProcessorNameString"))
            .toString()
            .trimmed();
    // A value that cannot be read arrives as an empty string, so this names that cause before the
    // comparison fails for a less obvious reason.
    QVERIFY2(!name.isEmpty(), "no ProcessorNameString on this system");
    QCOMPARE(facts.processor, name);
}
#else
void TestSystemLogic::linux_facts_are_the_kernel_texts()
{
#ifndef Q_OS_LINUX
    // The other Unix systems compile this test as well but have no /proc/cpuinfo, so they skip it.
    QSKIP("Linux facts only");
#endif
    // Runs uname with one option and removes the newline that ends its output. Each call gives one
    // field, so that a version text with spaces need not be split.
    const auto uname = [](const char *option) {
        QProcess process;
        process.start(QStringLiteral("uname"), {QString::fromLatin1(option)});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).chopped(1);
    };
    const auto facts = platform::host_facts();
    // The kernel's own spelling ("Linux"), not Qt's lower-cased "linux".
    QCOMPARE(facts.system, uname("-s"));
    QCOMPARE(facts.node, uname("-n"));
    QCOMPARE(facts.release, uname("-r"));
    QCOMPARE(facts.version, uname("-v"));
    QCOMPARE(facts.machine, uname("-m"));
    // The first "model name" line, as grep reads it.
    QProcess grep;
    // -m1 stops after the first matching line, and \K drops the label from what -o prints. Both \K
    // and \s are Perl syntax, hence -P. The pattern ends on \S, so trailing blanks are left out.
    grep.start(QStringLiteral("grep"),
               {QStringLiteral("-m1"), QStringLiteral("-P"), QStringLiteral("-o"),
                QStringLiteral("^model name\\s*:\\s*\\K.*\\S"), QStringLiteral("/proc/cpuinfo")});
    QVERIFY(grep.waitForFinished());
    QCOMPARE(facts.processor, QString::fromUtf8(grep.readAllStandardOutput()).trimmed());
}
#endif

// Each row gives the position in the command list, the short line shown to the user and the line
// really started. The latter names the program by its full path, so the two differ on purpose. The
// order of the list is fixed by these rows.
void TestSystemLogic::maintenance_command_lines_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("started"); // what the elevated console is given after /k
    QTest::addRow("sfc") << 0 << "Vérifier Windows (SFC)"
                         << "sfc /scannow"
                         << "C:\\Windows\\System32\\sfc.exe /scannow";
    QTest::addRow("dism")
        << 1 << "Réparer l'image Windows (DISM)"
        << "DISM /Online /Cleanup-Image /RestoreHealth"
        << "C:\\Windows\\System32\\Dism.exe /Online /Cleanup-Image /RestoreHealth";
    QTest::addRow("chkdsk") << 2 << "Vérifier le disque C:"
                            << "chkdsk C: /scan"
                            << "C:\\Windows\\System32\\chkdsk.exe C: /scan";
    // The user's own folder: quoted for its space, its single quote doubled for PowerShell.
    QTest::addRow("winget")
        << 3 << "Mettre à jour les applications (Winget)"
        << "winget upgrade --all"
        << "\"C:\\Users\\Jean O''Neil\\AppData\\Local\\Microsoft\\WindowsApps\\winget.exe\" "
           "upgrade --all";
}

void TestSystemLogic::maintenance_command_lines()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(QString, started);
    const auto &command = maintenance::commands().at(row);
    QCOMPARE(command.title, title);
    QCOMPARE(maintenance::command_line(command.arguments), line);
    // PowerShell asks for the elevated start, and the console it opens runs the command after /k,
    // which keeps the window open afterwards. The inner command sits in single quotes, where a
    // quote is written twice: O'Neil becomes O''Neil.
    const QStringList expected{
        QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
        QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
        QStringLiteral("Start-Process 'C:\\Windows\\System32\\cmd.exe' -Verb RunAs -ArgumentList "
                       "'/k ") +
            started + QStringLiteral("'")};
    QCOMPARE(maintenance::powershell_arguments(command.arguments, FOLDERS), expected);
    // The launch form must hold the same four arguments as the text form above; otherwise the line
    // that is tested would not be the one that is started.
    QCOMPARE(texts_of(maintenance::launch_arguments(command.arguments, FOLDERS)), expected);
}

void TestSystemLogic::maintenance_quotes_arguments_with_spaces()
{
    QCOMPARE(
        maintenance::command_line({QStringLiteral("robocopy"), QStringLiteral("C:\\Mes documents"),
                                   QStringLiteral("D:\\")}),
        QStringLiteral("robocopy \"C:\\Mes documents\" D:\\"));
}

void TestSystemLogic::maintenance_texts()
{
    QCOMPARE(maintenance::question_text(maintenance::commands().at(2).title),
             QStringLiteral("Lancer : Vérifier le disque C: ?\n\nUne fenêtre administrateur peut "
                            "s'ouvrir."));
    // Index 3 is the script that follows -Command. A path without spaces or quotes, as for
    // Dism.exe, goes in unchanged.
    QCOMPARE(
        maintenance::powershell_arguments(maintenance::commands().at(1).arguments, FOLDERS).at(3),
        QStringLiteral(
            "Start-Process 'C:\\Windows\\System32\\cmd.exe' -Verb RunAs -ArgumentList "
            "'/k C:\\Windows\\System32\\Dism.exe /Online /Cleanup-Image /RestoreHealth'"));
    QCOMPARE(maintenance::commands().at(1).description,
             QStringLiteral("Répare l'image utilisée par Windows."));
    QCOMPARE(maintenance::start_failure_text(QStringLiteral("introuvable")),
             QStringLiteral("Impossible de lancer la commande :\nintrouvable"));
}

namespace {

// Scripted probe rows: NaN for a lost probe.
std::vector<ping_monitor::Probe> probes_of(const QList<double> &times)
{
    std::vector<ping_monitor::Probe> probes;
    // A plain list of doubles has no empty value, so NaN marks a loss and becomes an empty
    // optional here. All probes carry the same time, 14:07:09, which the line and CSV tests
    // expect.
    for (const double ms : times)
        probes.push_back({QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)),
                          std::isnan(ms) ? std::nullopt : std::optional<double>(ms)});
    return probes;
}

} // namespace

void TestSystemLogic::monitor_statistics_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QString>("text");
    const double lost = qQNaN();
    // With nothing sent the loss is shown as 0.0 % instead of dividing by zero, and the times,
    // which have no value yet, are dashes.
    QTest::addRow("nothing sent")
        << QList<double>{}
        << u"Envoyés : 0 · Reçus : 0 · Perte : 0.0 % · Min : — · Moy : — · "
           u"Max : — · Gigue : —"_s;
    QTest::addRow("only losses")
        << QList<double>{lost, lost}
        << u"Envoyés : 2 · Reçus : 0 · Perte : 100.0 % · Min : — · Moy : — · "
           u"Max : — · Gigue : —"_s;
    // Jitter needs two answers to form a difference, so it stays a dash while the other three
    // times are already known.
    QTest::addRow("one answer: no jitter yet")
        << QList<double>{12.34}
        << u"Envoyés : 1 · Reçus : 1 · Perte : 0.0 % · Min : 12.3 ms · Moy : 12.3 ms · "
           u"Max : 12.3 ms · Gigue : —"_s;
    // Jitter between consecutive answers, the losses between them skipped: |20-10|, |15-20|.
    QTest::addRow("losses first and last")
        << QList<double>{lost, 10, lost, 20, 15, lost}
        << u"Envoyés : 6 · Reçus : 3 · Perte : 50.0 % · Min : 10.0 ms · Moy : 15.0 ms · "
           u"Max : 20.0 ms · Gigue : 7.5 ms"_s;
    // The mean is 0.190 / 3 = 0.063, shown as 0.1, and the jitter is (0.007 + 0.041) / 2 = 0.024,
    // shown as 0.0. Rounding the samples first would give other figures, so it belongs to the
    // display alone.
    QTest::addRow("rounding to one decimal")
        << QList<double>{0.045, 0.052, 0.093}
        << u"Envoyés : 3 · Reçus : 3 · Perte : 0.0 % · Min : 0.0 ms · Moy : 0.1 ms · "
           u"Max : 0.1 ms · Gigue : 0.0 ms"_s;
    // The loss in the middle is not a time of zero: the mean is (1 + 3) / 2 and the jitter |3 -
    // 1|, while the loss rate still counts all three probes.
    QTest::addRow("a third lost") << QList<double>{1, lost, 3}
                                  << u"Envoyés : 3 · Reçus : 2 · Perte : 33.3 % · Min : 1.0 ms · "
                                     u"Moy : 2.0 ms · Max : 3.0 ms · Gigue : 2.0 ms"_s;
}

void TestSystemLogic::monitor_statistics()
{
    QFETCH(QList<double>, times);
    QFETCH(QString, text);
    QCOMPARE(ping_monitor::statistics_text(ping_monitor::statistics(probes_of(times))), text);
}

// One loss and two answers feed both the single lines and the history entry, whose rate is 1 of 3,
// or 33.3 %.
void TestSystemLogic::monitor_probe_line_and_history()
{
    const auto probes = probes_of({qQNaN(), 12.345, 8});
    QCOMPARE(ping_monitor::probe_line(probes[0]), u"14:07:09  perdu"_s);
    QCOMPARE(ping_monitor::probe_line(probes[1]), u"14:07:09  12.3 ms"_s);
    QCOMPARE(ping_monitor::first_line(u"localhost"_s, u"::1"_s), u"Suivi de localhost (::1)"_s);
    QCOMPARE(ping_monitor::history_detail(u"exemple.fr"_s, ping_monitor::statistics(probes)),
             u"Suivi de exemple.fr : 3 envoi(s), 33.3 % de perte"_s);
}

// Answers, losses and lines of no interest in the wording of several ping programs. For the last
// kind the sequence and time columns are fillers that the test does not read.
void TestSystemLogic::monitor_parses_ping_lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind"); // -1 nothing, 0 answer, 1 loss
    QTest::addColumn<int>("sequence");
    QTest::addColumn<double>("ms");
    QTest::addRow("IPv4 answer") << u"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.093 ms"_s
                                 << 0 << 1 << 0.093;
    QTest::addRow("IPv6 answer") << u"64 bytes from ::1: icmp_seq=12 ttl=64 time=0.159 ms"_s << 0
                                 << 12 << 0.159;
    QTest::addRow("IPv6 link-local answer")
        << u"64 bytes from fe80::1%eth0: icmp_seq=3 ttl=64 time=1.02 ms"_s << 0 << 3 << 1.02;
    QTest::addRow("whole milliseconds")
        << u"64 bytes from 93.184.216.34: icmp_seq=7 ttl=56 time=112 ms"_s << 0 << 7 << 112.0;
    // Zero is a real sequence number here, so it cannot double as a sign for "none".
    QTest::addRow("the other systems' sequence from zero")
        << u"64 bytes from 1.1.1.1: icmp_seq=0 ttl=57 time=14.201 ms"_s << 0 << 0 << 14.201;
    // A repeated reply has a sequence and a time like any answer, but counting it would give more
    // answers than probes sent.
    QTest::addRow("duplicate") << u"64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.1 ms (DUP!)"_s
                               << -1 << -1 << 0.0;
    QTest::addRow("no answer yet") << u"no answer yet for icmp_seq=4"_s << 1 << 4 << 0.0;
    // This wording has a space before the number where the others have an equals sign; both forms
    // must be read.
    QTest::addRow("timeout elsewhere") << u"Request timeout for icmp_seq 9"_s << 1 << 9 << 0.0;
    QTest::addRow("host unreachable")
        << u"From 192.168.1.20 icmp_seq=5 Destination Host Unreachable"_s << 1 << 5 << 0.0;
    // The sender's address holds colons and a zone name, so the sequence has to be found by its
    // label and not by counting colons.
    QTest::addRow("IPv6 unreachable")
        << u"From fe80::1%eth0 icmp_seq=2 Destination unreachable: Address unreachable"_s << 1 << 2
        << 0.0;
    QTest::addRow("header") << u"PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data."_s << -1 << -1
                            << 0.0;
    QTest::addRow("summary") << u"rtt min/avg/max/mdev = 0.052/0.072/0.093/0.020 ms"_s << -1 << -1
                             << 0.0;
    QTest::addRow("empty") << QString() << -1 << -1 << 0.0;
}

void TestSystemLogic::monitor_parses_ping_lines()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(int, sequence);
    QFETCH(double, ms);
    const auto parsed = ping_monitor::parse_line(line);
    QCOMPARE(parsed.has_value(), kind >= 0);
    // Nothing more to compare for an ignored line, and an empty optional must not be read.
    if (!parsed)
        return;
    // Compares the enumerator's number, so an answer must stay 0 and a loss 1; reordering the enum
    // breaks the table.
    QCOMPARE(int(parsed->kind), kind);
    QCOMPARE(parsed->sequence, sequence);
    QCOMPARE(parsed->ms, ms);
}

// The first event for a sequence number counts and later ones are dropped. Probe 2 is declared
// lost and then answered after 1500 ms, probe 3 is lost twice, and each shows up once in the list.
void TestSystemLogic::monitor_reports_each_probe_once()
{
    QStringList seen;
    ping_monitor::LineReader reader([&seen](const ping_monitor::Event &event) {
        seen << (event.kind == ping_monitor::Event::Kind::Answer ? QString::number(event.ms)
                                                                 : u"perdu"_s);
    });
    for (const auto &line : {
             u"PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data."_s,
             u"64 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=5.5 ms"_s,
             u"no answer yet for icmp_seq=2"_s,
             u"64 bytes from 10.0.0.1: icmp_seq=2 ttl=64 time=1500 ms"_s, // late: already lost
             u"From 10.0.0.1 icmp_seq=3 Destination Host Unreachable"_s,
             u"no answer yet for icmp_seq=3"_s,
             u"64 bytes from 10.0.0.1: icmp_seq=4 ttl=64 time=6 ms"_s,
         })
        reader.feed(line);
    // Read right after the last line without running an event loop, so the reader has to call back
    // during feed. Seven lines in give four events out, in the order of the probes.
    QCOMPARE(seen, (QStringList{u"5.5"_s, u"perdu"_s, u"perdu"_s, u"6"_s}));
}

// The top is a whole number of steps at or above the largest time: 20 is exactly four steps of 5,
// whereas 21 would need five, so the step becomes 10 and the top 30. With no time yet the scale
// still has a height, 0.05.
void TestSystemLogic::monitor_scale_data()
{
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("top");
    QTest::addRow("nothing yet") << 0.0 << 0.05 << 0.05;
    QTest::addRow("loopback") << 0.093 << 0.05 << 0.1;
    QTest::addRow("on a step") << 20.0 << 5.0 << 20.0;
    QTest::addRow("just above") << 21.0 << 10.0 << 30.0;
    QTest::addRow("far") << 312.0 << 100.0 << 400.0;
}

void TestSystemLogic::monitor_scale()
{
    QFETCH(double, largest);
    QFETCH(double, step);
    QFETCH(double, top);
    const auto scale = ping_monitor::scale_for(largest);
    // A small tolerance is needed because 0.05 and 0.1 have no exact binary form, so a multiplied
    // step can differ in its last digits.
    QVERIFY2(qAbs(scale.step - step) < 1e-9, qPrintable(QString::number(scale.step)));
    QVERIFY2(qAbs(scale.top - top) < 1e-9, qPrintable(QString::number(scale.top)));
}

void TestSystemLogic::monitor_csv_rows()
{
    QByteArray out;
    const auto probes = probes_of({12.5, qQNaN()});
    for (const auto &probe : probes) {
        // The row is appended without a line end, which the caller adds. A time has three
        // decimals, 12.5 giving 12.500, and a loss leaves the field empty after the semicolon, so
        // each row keeps two columns.
        ping_monitor::append_csv_row(out, probe);
        out.append("\r\n");
    }
    const QByteArray time = csv::iso_date(double(probes[0].time.toSecsSinceEpoch()));
    // Only the start is checked, as whatever follows the seconds is left open. It ties the
    // expected rows to the scripted time, since time itself comes from the program's own function.
    QVERIFY(time.startsWith("2025-03-05T14:07:09"));
    QCOMPARE(out, time + ";12.500\r\n" + time + ";\r\n");
    QCOMPARE(ping_monitor::csv_header(), QByteArray("Heure;Durée (ms)"));
}

// The installed column lists the files that are to exist. If both places have a ping, /usr/bin
// wins. Os::Other adds -O, which makes ping report a missing reply, while macOS gets -n alone.
void TestSystemLogic::monitor_arguments_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("Linux, merged /usr")
        << Os::Other << u"127.0.0.1"_s << QStringList{u"/usr/bin/ping"_s, u"/bin/ping"_s}
        << QStringList{u"/usr/bin/ping"_s, u"-n"_s, u"-O"_s, u"127.0.0.1"_s};
    QTest::addRow("Linux, /bin only, IPv6")
        << Os::Other << u"::1"_s << QStringList{u"/bin/ping"_s}
        << QStringList{u"/bin/ping"_s, u"-n"_s, u"-O"_s, u"::1"_s};
    QTest::addRow("macOS, /sbin") << Os::MacOS << u"1.1.1.1"_s << QStringList{u"/sbin/ping"_s}
                                  << QStringList{u"/sbin/ping"_s, u"-n"_s, u"1.1.1.1"_s};
    // Never PATH's search: the start then fails with the system's message.
    QTest::addRow("none installed")
        << Os::Other << u"127.0.0.1"_s << QStringList{}
        << QStringList{u"/usr/bin/ping"_s, u"-n"_s, u"-O"_s, u"127.0.0.1"_s};
}

void TestSystemLogic::monitor_arguments()
{
    QFETCH(Os, os);
    QFETCH(QString, address);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    // The last argument answers whether a file exists, and here it looks in the row's list instead
    // of on the disk. The result therefore does not depend on where this machine keeps its ping,
    // and the macOS row runs anywhere.
    const auto program = platform::full_program_path(
        platform::Program::Ping, os, FOLDERS, [&installed](const platform::NativeString &path) {
            return installed.contains(texts_of({path}).front());
        });
    QCOMPARE(texts_of(ping_monitor::monitor_arguments(address, os, program)), expected);
}

// The generated main creates a QCoreApplication, enough for the processes and settings used above
// without a display. The moc output has to be included in this file, where the Q_OBJECT class is
// declared.
QTEST_GUILESS_MAIN(TestSystemLogic)
#include "test_system_logic.moc"
