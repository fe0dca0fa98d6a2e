#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Facts about the computer, as the system words them: the system information sheet shows them
// unchanged.
namespace platform {

struct HostFacts
{
    QString node;      // the computer's network name
    QString system;    // "Linux", "Darwin", "Windows"
    QString release;   // the kernel's release, or Windows' product release ("10", "11")
    QString version;   // the kernel's version text, or Windows' "major.minor.build"
    QString machine;   // "x86_64", "arm64", "AMD64"
    QString processor; // the processor's description; empty when the system gives none
};

// The facts of the running system. On Linux and macOS the fields of uname(2) as the kernel
// writes them, and the processor's model name where the system knows it.
HostFacts host_facts();

// The first "model name" value of a /proc/cpuinfo text; empty when there is none.
QString cpu_model_name(const QByteArray &cpuinfo);

// What Windows reports, gathered by the Windows build and turned into facts by plain functions.
struct WindowsVersion
{
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    bool server = false;
};

// The product release: "11" from build 22000 on (the kernel still says 10.0), "10", "8.1",
// "8", "7", "Vista", "XP"; server editions by their year. Unknown versions give "major.minor".
QString windows_release(const WindowsVersion &version);

// "10.0.22631"
QString windows_version_text(const WindowsVersion &version);

// The processor's description on Windows: its name string from the registry
// (HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0, ProcessorNameString) without the blanks
// around it; the processor identifier where that is missing or blank.
QString windows_processor(const std::optional<QString> &name_string, const QString &identifier);

// The installed physical memory in bytes, as Windows counts it (GlobalMemoryStatusEx); nothing
// on other systems or when the system does not say.
std::optional<std::uint64_t> total_physical_memory();

// The Windows facts from the raw pieces: the computer name, the version, the processor
// architecture as the system names it ("AMD64", "ARM64", "x86") and the processor identifier.
HostFacts windows_facts(const QString &node, const WindowsVersion &version,
                        const QString &architecture, const QString &processor);

} // namespace platform
