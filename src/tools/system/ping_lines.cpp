#include "tools/system/ping_lines.h"

#include <QRegularExpression>

#include <algorithm>

namespace ping_monitor {

std::optional<PingLine> parse_line(QStringView line)
{
    // "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms", IPv6 and other systems alike.
    static const QRegularExpression ANSWER(QStringLiteral(
        R"(bytes from .*\bicmp_seq[= ](\d+)\b.*\btime[=<]\s*([0-9]+(?:\.[0-9]+)?)\s*ms)"));
    // "no answer yet for icmp_seq=3", "Request timeout for icmp_seq 3", and an error answered
    // by a router: "From 10.0.0.1 icmp_seq=3 Destination Host Unreachable".
    static const QRegularExpression LOSS(QStringLiteral(
        R"(^(?:no answer yet for icmp_seq=(\d+)|Request timeout for icmp_seq (\d+)|From \S+.*\bicmp_seq=(\d+)\b))"));
    if (const auto match = ANSWER.match(line.toString()); match.hasMatch()) {
        if (line.contains(QStringLiteral("(DUP!)")))
            return std::nullopt;
        return PingLine{PingLine::Kind::Answer, match.capturedView(1).toInt(),
                        match.capturedView(2).toDouble()};
    }
    if (const auto match = LOSS.match(line.trimmed().toString()); match.hasMatch()) {
        for (int group = 1; group <= 3; ++group)
            if (match.hasCaptured(group))
                return PingLine{PingLine::Kind::Loss, match.capturedView(group).toInt(), 0};
    }
    return std::nullopt;
}

void LineReader::feed(QStringView line)
{
    const auto parsed = parse_line(line);
    if (!parsed)
        return;
    if (std::find(seen.begin(), seen.end(), parsed->sequence) != seen.end())
        return;
    seen.push_back(parsed->sequence);
    // Sequence numbers wrap at 65536; only the recent ones can come again.
    if (seen.size() > 64)
        seen.erase(seen.begin());
    report(parsed->kind == PingLine::Kind::Answer ? Event{Event::Kind::Answer, parsed->ms, {}}
                                                  : Event{Event::Kind::Loss, 0, {}});
}

platform::Arguments monitor_arguments(const QString &address, platform::Os os,
                                      const platform::NativeString &program)
{
    platform::Arguments arguments{program, platform::native_arg(QStringLiteral("-n"))};
    // iputils' -O reports each probe left without answer when the next one goes out; the
    // system's ping elsewhere reports its timeouts by itself.
    if (os == platform::Os::Other)
        arguments.push_back(platform::native_arg(QStringLiteral("-O")));
    arguments.push_back(platform::native_arg(address));
    return arguments;
}

} // namespace ping_monitor
