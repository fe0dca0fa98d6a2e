/*
 * Collects what the system reports about the computer into one HostFacts. On Windows host_facts
 * gathers the raw pieces and hands them to windows_facts, which names the release from the tables
 * below without any system call, so that part builds and runs everywhere. Elsewhere uname fills
 * most fields, and the processor comes from sysctl on macOS or from /proc/cpuinfo. A query that
 * fails costs only its own fields; the rest are still filled.
 */
#include "platform/host.h"

#include <QFile>
#include <QList>

#include <array>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>
#endif
#ifdef __APPLE__
#include <sys/sysctl.h>
#endif

namespace platform {

namespace {

// The lowest version that bears the name; a row holds until a newer row is reached.
struct Release
{
    std::uint32_t major, minor, build;
    const char *name;
};

// Newest first: the first row the version reaches names it.
constexpr std::array CLIENT_RELEASES{
    Release{10, 0, 22000, "11"}, Release{10, 0, 0, "10"},  Release{6, 3, 0, "8.1"},
    Release{6, 2, 0, "8"},       Release{6, 1, 0, "7"},    Release{6, 0, 0, "Vista"},
    Release{5, 1, 0, "XP"},      Release{5, 0, 0, "2000"},
};
// Several editions share 10.0 and differ by build alone: 20348 is "Server 2022", while 20347 falls
// through to the 17763 row, "Server 2019".
constexpr std::array SERVER_RELEASES{
    Release{10, 0, 26100, "Server 2025"}, Release{10, 0, 20348, "Server 2022"},
    Release{10, 0, 17763, "Server 2019"}, Release{10, 0, 0, "Server 2016"},
    Release{6, 3, 0, "Server 2012 R2"},   Release{6, 2, 0, "Server 2012"},
    Release{6, 1, 0, "Server 2008 R2"},   Release{6, 0, 0, "Server 2008"},
    Release{5, 2, 0, "Server 2003"},      Release{5, 0, 0, "2000 Server"},
};

template <std::size_t N>
QString release_in(const std::array<Release, N> &table, const WindowsVersion &v)
{
    // Versions past the newest row that the table knows keep their own numbers.
    if (std::tie(v.major, v.minor) > std::tie(table.front().major, table.front().minor))
        return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
    // Tuples compare major first, then minor, then build. Client 10.0.19045 misses the 22000 row
    // and stops at {10, 0, 0}, "10"; client 5.2 has no row of its own and takes "XP". A row placed
    // above a newer one would hide it.
    for (const Release &row : table) {
        if (std::tie(v.major, v.minor, v.build) >= std::tie(row.major, row.minor, row.build))
            return QString::fromLatin1(row.name);
    }
    // Reached by versions below the oldest row: 4.0 gives "4.0", and a WindowsVersion left at its
    // zeros gives "0.0".
    return QStringLiteral("%1.%2").arg(v.major).arg(v.minor);
}

} // namespace

// Client and server editions share version numbers, so the flag has to choose the table: 6.1 is
// "7" or "Server 2008 R2".
QString windows_release(const WindowsVersion &version)
{
    return version.server ? release_in(SERVER_RELEASES, version)
                          : release_in(CLIENT_RELEASES, version);
}

QString windows_version_text(const WindowsVersion &version)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build);
}

HostFacts windows_facts(const QString &node, const WindowsVersion &version,
                        const QString &architecture, const QString &processor)
{
    HostFacts facts;
    facts.node = node;
    facts.system = QStringLiteral("Windows");
    facts.release = windows_release(version);
    facts.version = windows_version_text(version);
    facts.machine = architecture;
    facts.processor = processor;
    return facts;
}

QString windows_processor(const std::optional<QString> &name_string, const QString &identifier)
{
    // Older systems pad the name on the left to a fixed width.
    const QString name = name_string.value_or(QString()).trimmed();
    // A missing name was turned into an empty one above, so missing and blank take the same way
    // out.
    return name.isEmpty() ? identifier : name;
}

// The key is trimmed because blanks pad it before the colon: "model name\t: X" gives "X". Only the
// first colon splits, so a value may hold others. Lines without a colon, such as the empty ones
// between processors, are skipped.
QString cpu_model_name(const QByteArray &cpuinfo)
{
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

#ifdef _WIN32

namespace {

std::optional<QString> processor_name_string()
{
    wchar_t name[256] = {};
    // Counted in bytes here, unlike the computer name's size in host_facts, which is in
    // characters. RegGetValueW ends the string with a null, so no length is needed afterwards.
    DWORD size = sizeof name;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromWCharArray(name);
}

} // namespace

std::optional<std::uint64_t> total_physical_memory()
{
    MEMORYSTATUSEX status = {};
    // The call fails unless the structure states its own size first.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return status.ullTotalPhys;
}

HostFacts host_facts()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH * 4 + 1] = {};
    // In: the room in characters. Out: the name's length without the null, which is why it serves
    // as the string's length.
    DWORD size = DWORD(std::size(name));
    QString node;
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        node = QString::fromWCharArray(name, int(size));

    // GetVersionEx lies to programs without a manifest; RtlGetVersion does not.
    WindowsVersion version;
    RTL_OSVERSIONINFOEXW info = {};
    // The size tells the system that this is the longer structure, the one with wProductType.
    info.dwOSVersionInfoSize = sizeof info;
    using RtlGetVersionFn = LONG(WINAPI *)(PRTL_OSVERSIONINFOEXW);
    // ntdll is loaded in every process, so its handle is only looked up and there is nothing to
    // free.
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto get_version = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (get_version && get_version(&info) == 0) {
            version.major = info.dwMajorVersion;
            version.minor = info.dwMinorVersion;
            version.build = info.dwBuildNumber;
            // Domain controllers have a product type of their own and count as servers too.
            version.server = info.wProductType != VER_NT_WORKSTATION;
        }
    }

    // A 32-bit program on a 64-bit system sees its own architecture in the first variable.
    QString architecture = qEnvironmentVariable("PROCESSOR_ARCHITEW6432");
    if (architecture.isEmpty())
        architecture = qEnvironmentVariable("PROCESSOR_ARCHITECTURE");
    return windows_facts(
        node, version, architecture,
        windows_processor(processor_name_string(), qEnvironmentVariable("PROCESSOR_IDENTIFIER")));
}

#else

std::optional<std::uint64_t> total_physical_memory()
{
    return std::nullopt;
}

HostFacts host_facts()
{
    HostFacts facts;
    utsname names{};
    if (uname(&names) == 0) {
        facts.system = QString::fromUtf8(names.sysname);
        facts.node = QString::fromUtf8(names.nodename);
        facts.release = QString::fromUtf8(names.release);
        facts.version = QString::fromUtf8(names.version);
        facts.machine = QString::fromUtf8(names.machine);
    }
#ifdef __APPLE__
    // Zero-filled, so the text is terminated whatever length the system writes below the full
    // size.
    char brand[256] = {};
    std::size_t size = sizeof brand;
    if (sysctlbyname("machdep.cpu.brand_string", brand, &size, nullptr, 0) == 0)
        facts.processor = QString::fromUtf8(brand).trimmed();
#else
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    // A /proc file reports size 0: read until the end rather than by size.
    if (cpuinfo.open(QIODevice::ReadOnly))
        facts.processor = cpu_model_name(cpuinfo.readAll());
#endif
    return facts;
}

#endif

} // namespace platform
