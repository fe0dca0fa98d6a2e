// The system sheet: its lines and the memory line read from wmic.
#include "fixtures.h"
#include "platform/host.h"
#include "platform/process.h"
#include "tools/system/system_info.h"

#include <QRegularExpression>
#include <QtTest>

#include <optional>

using platform::Os;

// Test tables store their values by meta-type, so a run result and an optional byte total must be
// known to that system before addColumn and QFETCH can carry them from a data function to its
// test.
Q_DECLARE_METATYPE(platform::RunResult)
Q_DECLARE_METATYPE(std::optional<std::uint64_t>)

using test_support::finished;

// QtTest runs the private slots in order of declaration. A slot ending in _data only fills the
// table of the slot it is named after, which then runs once per row, so both names must change
// together or QFETCH finds no data.
class TestSystemInfo : public QObject
{
    Q_OBJECT

private slots:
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
    void windows_facts();

#ifdef _WIN32
#else
#endif
};

// The byte count is divided by 2^30 and rounded to one decimal, a tie going to the even digit:
// 1342177280 is exactly 1.25 and gives 1.2, while 805306368 is exactly 0.75 and gives 0.8.
void TestSystemInfo::memory_rounding_data()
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
    // One byte short of 10 GiB is 9.999..., so rounding the tenth must carry into the whole part
    // and print 10.0.
    QTest::addRow("carry into the units") << "10737418239"
                                          << "10.0";
    QTest::addRow("zero") << "0"
                          << "0.0";
    QTest::addRow("just below a twentieth") << "53687091"
                                            << "0.0";
    QTest::addRow("leading zeros") << "0017179869184"
                                   << "16.0";
    // Past 2^53 a double loses the last byte and would call this a tie rounded down.
    QTest::addRow("exact beyond doubles") << "288230376420147201"
                                          << "268435456.3";
    // The count is passed as text because it may not fit an integer type. 10^30 divided by 2^30 is
    // 5^30, a whole number, so every expected digit is exact.
    QTest::addRow("beyond 64 bits") << "1000000000000000000000000000000"
                                    << "931322574615478515625.0";
}

void TestSystemInfo::memory_rounding()
{
    QFETCH(QString, bytes);
    QFETCH(QString, gib);
    QCOMPARE(system_info::gib_one_decimal(bytes), gib);
}

void TestSystemInfo::memory_from_wmic_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<std::optional<QString>>("gib");
    QTest::addRow("wmic output") << "TotalPhysicalMemory  \r\r\n17055752192  \r\r\n\r\r\n"
                                 << std::optional<QString>(QStringLiteral("15.9"));
    // Split at white space the pieces are 12, a, 17179869184, b34 and x. Only the first and third
    // are digits throughout, and the later of these two gives 16.0.
    QTest::addRow("last digit piece wins") << QStringLiteral("12 a 17179869184\tb34 x\u00a0")
                                           << std::optional<QString>(QStringLiteral("16.0"));
    // The error code holds an x, so it does not count as a number and the result is empty rather
    // than a wrong size.
    QTest::addRow("none") << "TotalPhysicalMemory\r\nErreur 0x80041003\r\n"
                          << std::optional<QString>();
    QTest::addRow("empty") << "" << std::optional<QString>();
    QTest::addRow("sign is not a digit") << "-17179869184" << std::optional<QString>();
}

void TestSystemInfo::memory_from_wmic()
{
    QFETCH(QString, output);
    QFETCH(std::optional<QString>, gib);
    QCOMPARE(system_info::memory_gib(output), gib);
}

namespace {

// Writes each UTF-16 unit as two bytes in the chosen order and adds no byte order mark, which the
// rows put in front themselves. The digit 1 (U+0031) becomes 31 00 in little endian and 00 31 in
// big endian.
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
    // Construction registers this very object as the process runner and destruction registers
    // nullptr, not the runner that was there before. Keep one alive at a time, for as long as the
    // code under test may start a process.
    explicit CannedRunner(platform::RunResult result) : result_(std::move(result))
    {
        platform::set_processes(this);
    }
    ~CannedRunner() override { platform::set_processes(nullptr); }
    platform::RunResult run(const platform::Arguments &, std::chrono::milliseconds) override
    {
        return result_;
    }
    std::optional<QString> start_detached(const platform::Arguments &) override { return {}; }

private:
    platform::RunResult result_;
};

} // namespace

void TestSystemInfo::wmic_output_in_any_encoding_data()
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
    // Ten plain bytes could also be read as five UTF-16 units, the first pair "13" becoming U+3331
    // in little endian. An even length alone must therefore not select UTF-16; the other code page
    // row has 43 bytes and could not show this.
    QTest::addRow("code page, even length")
        << QByteArray("1342177280") << std::optional<QString>(QStringLiteral("1.2"));
    QTest::addRow("UTF-16 error text")
        << "\xFF\xFE" + utf16(QStringLiteral("Erreur 0x80041003\r\n"), true)
        << std::optional<QString>();
}

void TestSystemInfo::wmic_output_in_any_encoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, gib);
    QCOMPARE(system_info::memory_gib(system_info::decode_output(bytes)), gib);
}

void TestSystemInfo::memory_falls_back_on_the_system_total_data()
{
    QTest::addColumn<platform::RunResult>("run");
    QTest::addColumn<std::optional<std::uint64_t>>("physical");
    QTest::addColumn<std::optional<QString>>("line");
    // The system total (16.0) and the wmic answer (1.2) differ on purpose, so the expected line
    // tells which of the two sources was used.
    const std::optional<std::uint64_t> sixteen(17179869184u);
    const std::optional<QString> from_wmic(QStringLiteral("Mémoire RAM : 1.2 Go"));
    const std::optional<QString> from_system(QStringLiteral("Mémoire RAM : 16.0 Go"));
    QTest::addRow("wmic answers") << finished("TotalPhysicalMemory\r\n1342177280\r\n") << sixteen
                                  << from_wmic;
    platform::RunResult missing;
    missing.outcome = platform::RunResult::Outcome::FailedToStart;
    QTest::addRow("wmic missing") << missing << sixteen << from_system;
    // The output holds a usable number, yet the line must come from the system total: what a run
    // printed before it was stopped does not count.
    platform::RunResult stopped = finished("TotalPhysicalMemory\r\n1342177280\r\n");
    stopped.outcome = platform::RunResult::Outcome::TimedOut;
    QTest::addRow("wmic stopped") << stopped << sixteen << from_system;
    QTest::addRow("wmic says no number")
        << finished("", "Erreur : classe non valide.\r\n") << sixteen << from_system;
    QTest::addRow("neither") << missing << std::optional<std::uint64_t>()
                             << std::optional<QString>();
}

void TestSystemInfo::memory_falls_back_on_the_system_total()
{
    QFETCH(platform::RunResult, run);
    QFETCH(std::optional<std::uint64_t>, physical);
    QFETCH(std::optional<QString>, line);
    // Has to stay in scope until memory_line returns, since its destructor takes the canned answer
    // away.
    const CannedRunner runner(run);
    QCOMPARE(system_info::memory_line(platform::Os::Windows, physical), line);
}

#ifdef _WIN32
void TestSystemInfo::memory_line_on_this_system()
{
    // Wine's wmic writes UTF-16 into the pipe; the system's own total serves where it fails.
    const QRegularExpression shape(QStringLiteral("^Mémoire RAM : \\d+\\.\\d Go$"));
    // With no system total passed in there is nothing to fall back on, so a line here can only
    // come from wmic. The total is read separately below and must give the same text after
    // rounding to a tenth.
    const auto from_wmic = system_info::memory_line(platform::Os::Windows, std::nullopt);
    QVERIFY(from_wmic);
    QVERIFY2(shape.match(*from_wmic).hasMatch(), qPrintable(*from_wmic));
    const auto total = platform::total_physical_memory();
    QVERIFY(total && *total > 0);
    QCOMPARE(*from_wmic, QStringLiteral("Mémoire RAM : %1 Go")
                             .arg(system_info::gib_one_decimal(QString::number(*total))));
}
#endif

void TestSystemInfo::sheet_has_seven_lines()
{
    // The processor is left unset, which must show as "Non communiqué" instead of an empty value.
    platform::HostFacts facts;
    facts.node = QStringLiteral("poste-1");
    facts.system = QStringLiteral("Linux");
    facts.release = QStringLiteral("6.1.0-18-amd64");
    facts.version = QStringLiteral("#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
    facts.machine = QStringLiteral("x86_64");
    // A memory size is passed in, but for Os::Other the sheet has no memory line. The comparison
    // covers the whole list, so an added, missing or moved line fails it.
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
    // Index 4 is the processor line, after the name, system, version and architecture lines.
    QCOMPARE(
        system_info::base_lines(facts, system_info::runtime_line(), QStringLiteral("/x")).at(4),
        QStringLiteral("Processeur : AMD EPYC 7763 64-Core Processor"));
}

#ifdef _WIN32
#else
#endif

void TestSystemInfo::windows_facts()
{
    // The braces hold major, minor, build and the server flag. Build 22631 turns version 10.0 into
    // "Windows 11", while the version line keeps the raw 10.0.22631.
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

// Supplies a main with a QCoreApplication only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSystemInfo)
#include "test_system_info.moc"
