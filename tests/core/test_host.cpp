// What the host says of itself: processor, system release, machine name.
#include "fixtures.h"
#include "platform/host.h"

#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

// Three functions are tested on fixed inputs, so Windows rules can be checked on any system. One
// further slot, chosen by _WIN32, compares host_facts() with what the running system reports; its
// declaration and definition must stay under the same condition.
class TestHost : public QObject
{
    Q_OBJECT

private slots:
    void cpu_model_name_data();
    void cpu_model_name();
    void windows_release_data();
    void windows_release();
    void windows_processor_data();
    void windows_processor();
#ifdef _WIN32
    void windows_facts_are_the_system_texts();
#else
    void linux_facts_are_the_kernel_texts();
#endif
};

void TestHost::cpu_model_name_data()
{
    QTest::addColumn<QByteArray>("cpuinfo");
    QTest::addColumn<QString>("name");
    // Two processors carry different names, and the first must win. The tab before the colon and
    // the space after it are not part of the result.
    QTest::addRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                       "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n\n"
                                       "processor\t: 1\nmodel name\t: Other\n")
                         << "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
    // Some processors have no "model name" line. The result is then empty, not borrowed from
    // another field such as "CPU part".
    QTest::addRow("none") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd08\n")
                          << "";
    QTest::addRow("empty") << QByteArray() << "";
}

void TestHost::cpu_model_name()
{
    QFETCH(QByteArray, cpuinfo);
    QFETCH(QString, name);
    QCOMPARE(platform::cpu_model_name(cpuinfo), name);
}

void TestHost::windows_release_data()
{
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<uint>("build");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("release");
    QTest::addRow("10 22H2") << 10u << 0u << 19045u << false << "10";
    QTest::addRow("last build of 10") << 10u << 0u << 21999u << false << "10";
    // Windows 10 and 11 share version 10.0, so only the build separates them: 21999 still gives
    // "10" and 22000 gives "11".
    QTest::addRow("first build of 11") << 10u << 0u << 22000u << false << "11";
    QTest::addRow("11 23H2") << 10u << 0u << 22631u << false << "11";
    QTest::addRow("8.1") << 6u << 3u << 9600u << false << "8.1";
    QTest::addRow("7") << 6u << 1u << 7601u << false << "7";
    // The server flag changes how a build is read. Build 20348 lies below 22000 and would be "10"
    // on a desktop, but here it gives "Server 2022".
    QTest::addRow("server 2022") << 10u << 0u << 20348u << true << "Server 2022";
    QTest::addRow("server 2019") << 10u << 0u << 17763u << true << "Server 2019";
    QTest::addRow("server 2016") << 10u << 0u << 14393u << true << "Server 2016";
    // A version without a known name falls back to "major.minor", so 11 and 0 give "11.0".
    QTest::addRow("unknown future") << 11u << 0u << 30000u << false << "11.0";
}

void TestHost::windows_release()
{
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(uint, build);
    QFETCH(bool, server);
    QFETCH(QString, release);
    QCOMPARE(platform::windows_release({major, minor, build, server}), release);
}

void TestHost::windows_processor_data()
{
    QTest::addColumn<std::optional<QString>>("name_string");
    QTest::addColumn<QString>("shown");
    // This must stay identical to the literal that windows_processor() passes as the fallback, or
    // the blank and missing rows fail.
    const QString identifier = QStringLiteral("AMD64 Family 26 Model 2 Stepping 1, AuthenticAMD");
    QTest::addRow("name") << std::optional<QString>(
                                 QStringLiteral("AMD Ryzen 7 9700X 8-Core Processor      "))
                          << QStringLiteral("AMD Ryzen 7 9700X 8-Core Processor");
    // Only the outer blanks go. The run of spaces before "E8400" is kept, so collapsing inner
    // whitespace would break this row.
    QTest::addRow("padded on the left")
        << std::optional<QString>(
               QStringLiteral("        Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz"))
        << QStringLiteral("Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz");
    QTest::addRow("blank") << std::optional<QString>(QStringLiteral("   ")) << identifier;
    // An absent value and one made only of blanks are different inputs with the same outcome: the
    // identifier is shown.
    QTest::addRow("missing") << std::optional<QString>() << identifier;
}

void TestHost::windows_processor()
{
    QFETCH(std::optional<QString>, name_string);
    QFETCH(QString, shown);
    QCOMPARE(platform::windows_processor(
                 name_string, QStringLiteral("AMD64 Family 26 Model 2 Stepping 1, AuthenticAMD")),
             shown);
}

#ifdef _WIN32
void TestHost::windows_facts_are_the_system_texts()
{
    // Qt reads the same facts its own way.
    const auto facts = platform::host_facts();
    QCOMPARE(facts.system, QStringLiteral("Windows"));
    QCOMPARE(facts.version, QSysInfo::kernelVersion());
    // Three parts are required: major, minor and build.
    QCOMPARE(facts.version.split(u'.').size(), 3);
    // The release as the version numbers name it (Qt 6 says "unknown" for a release it does
    // not support, such as the Windows 7 that Wine plays).
    QCOMPARE(facts.release, test_support::windows_release_name());
    QCOMPARE(facts.node.toLower(), QSysInfo::machineHostName().toLower());
    // Two empty names would pass the comparison above, so emptiness is ruled out separately.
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
    // A missing registry value is reported under its own message, before it can appear as a
    // puzzling mismatch in the next comparison.
    QVERIFY2(!name.isEmpty(), "no ProcessorNameString on this system");
    QCOMPARE(facts.processor, name);
}
#else
void TestHost::linux_facts_are_the_kernel_texts()
{
#ifndef Q_OS_LINUX
    // This branch is also built on systems that are neither Windows nor Linux. QSKIP leaves the
    // function, so uname and /proc are not consulted there.
    QSKIP("Linux facts only");
#endif
    // Runs uname with a single option and waits for it to end. chopped(1) removes just the final
    // line feed, so any other blank in the answer still counts in the comparison.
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
    // "-m1" stops at the first matching line, "\K" drops the label from the output, and "\S" ends
    // the match at the last non-blank character. Without a "model name" line grep prints nothing,
    // and the processor is then expected to be empty.
    grep.start(QStringLiteral("grep"),
               {QStringLiteral("-m1"), QStringLiteral("-P"), QStringLiteral("-o"),
                QStringLiteral("^model name\\s*:\\s*\\K.*\\S"), QStringLiteral("/proc/cpuinfo")});
    QVERIFY(grep.waitForFinished());
    QCOMPARE(facts.processor, QString::fromUtf8(grep.readAllStandardOutput()).trimmed());
}
#endif

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include that follows
// supplies the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestHost)
#include "test_host.moc"
