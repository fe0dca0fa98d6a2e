#pragma once

#include "platform/os.h"
#include "platform/process.h"
#include "tools/system/ping_event.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

// The system's ping as the ping monitor runs it, and what its lines say.
namespace ping_monitor {

// What one line of the system's ping says about a probe: an answer with its time, or a loss
// (no answer before the next probe, an unreachable host, a timeout). Nothing for other lines.
struct PingLine
{
    enum class Kind { Answer, Loss };
    Kind kind = Kind::Answer;
    int sequence = -1;
    double ms = 0;
};
std::optional<PingLine> parse_line(QStringView line);

// The long-running ping for one address: numeric, one probe a second, each loss reported.
platform::Arguments monitor_arguments(const QString &address, platform::Os os,
                                      const platform::NativeString &program);

// Turns the lines of one ping into events, each sequence number once.
class LineReader
{
public:
    explicit LineReader(Report report) : report(std::move(report)) {}
    void feed(QStringView line);

private:
    Report report;
    std::vector<int> seen; // sequence numbers already reported, latest last
};

} // namespace ping_monitor
