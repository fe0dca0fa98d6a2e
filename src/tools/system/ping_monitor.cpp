/*
 * Follows one host with repeated probes and supplies the figures, texts and export rows made from
 * them. resolve turns the typed name into a numeric address, and the seam's start then creates a
 * PingProbe for it: a child ping whose lines go through LineReader, or on Windows a thread sending
 * ICMP echoes. Both work on other threads and hand their events to PingProbe::report, which queues
 * them so that the signals come out on the probe's own thread. Destroying the probe is how a
 * following is stopped, so each subclass first cuts off its source of events.
 */
#include "tools/system/ping_monitor.h"

#include "common/csv_file.h"
#include "platform/system_message.h"
#include "platform/system_programs.h"
#include "tools/system/ping.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format off
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace ping_monitor {

namespace {

QString decimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString time_text(const std::optional<double> &ms)
{
    return ms ? decimal(*ms) + QStringLiteral(" ms") : QStringLiteral("—");
}

// The system may give no reason for the end; a plain sentence then takes its place.
QString ended_text(const QString &message)
{
    return message.isEmpty() ? QStringLiteral("La commande ping s’est arrêtée.") : message;
}

// Follows a host through a child ping. The stream's reader thread feeds lines to `reader`, which
// reports answers and losses; the stream's end becomes an Ended event.
class PingProcess final : public PingProbe
{
public:
    PingProcess(const Resolved &target, platform::Os os)
    {
        const auto program =
            platform::full_program_path(platform::Program::Ping, os, platform::system_folders());
        // The handlers run on the stream's reader thread, never after the stream is destroyed:
        // this object outlives every call.
        platform::StreamHandlers handlers{
            .line = [this](const QByteArray &line) { reader.feed(QString::fromUtf8(line)); },
            .ended =
                [this](const QString &message) {
                    report({Event::Kind::Ended, 0,
                            starting.load() ? ping::start_failure_text(message)
                                            : ended_text(message)});
                },
        };
        // LC_ALL=C keeps ping's messages in English, which the patterns of parse_line depend on.
        // Handlers may run before this call returns, so what they use, `reader` and `starting`, is
        // declared and thus built before `stream`.
        stream = platform::processes().stream(monitor_arguments(target.address, os, program),
                                              {QByteArrayLiteral("LC_ALL=C")}, std::move(handlers));
        starting.store(false);
    }

    // Ends the stream while the reader and the QObject base still exist, since the handlers use
    // both.
    ~PingProcess() override { stream.reset(); }

private:
    LineReader reader{[this](const Event &event) { report(event); }};
    // True until the constructor has its stream: an end reported before then is worded as a
    // failure to start. Atomic because the reader thread may read it while the constructor writes
    // it.
    std::atomic<bool> starting{true};
    std::unique_ptr<platform::LineStream> stream;
};

#ifdef _WIN32

void start_sockets()
{
    // The static makes the startup run once per process, even when a resolution and an echo thread
    // arrive together. Its result is not passed on: if it failed, the socket calls that follow
    // fail and supply the message.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// The reply of Icmp6SendEcho2 (ICMPV6_ECHO_REPLY, which MinGW's headers lack): a packed
// 26-byte address, then the status and the round trip in milliseconds.
#pragma pack(push, 1)
struct Icmp6Address
{
    USHORT port;
    ULONG flow_info;
    USHORT address[8];
    ULONG scope_id;
};
#pragma pack(pop)
// Outside the packing on purpose: `status` is aligned to 4 bytes, so it follows the 26-byte
// address at offset 28, after 2 bytes of padding. The assertion below holds both numbers.
struct Icmp6Reply
{
    Icmp6Address address;
    ULONG status;
    unsigned int round_trip;
};
static_assert(sizeof(Icmp6Address) == 26 && offsetof(Icmp6Reply, status) == 28);

// What the echo thread shares with its probe: the probe, until it goes, and the stop.
struct IcmpState
{
    std::mutex mutex;
    std::condition_variable wake;
    PingProbe *probe = nullptr; // none once stopped
    void send(const Event &event)
    {
        // Held during the report so that the probe cannot finish its destructor in the middle of
        // it. The hold is short, because report only queues the event.
        std::lock_guard lock(mutex);
        if (probe)
            probe->report(event);
    }
};

// Runs on a detached thread: an echo takes up to its timeout, and stopping must not wait for it.
void icmp_loop(Resolved target, std::shared_ptr<IcmpState> state)
{
    // The thread may outlive the probe that started it, which is why it has its own copy of the
    // target and a share of the state.
    start_sockets();
    sockaddr_storage address{};
    {
        addrinfoW hints{};
        // The address is already numeric, so this parses it without a name lookup and fills the
        // socket address for the right family.
        hints.ai_flags = AI_NUMERICHOST;
        hints.ai_family = target.ipv6 ? AF_INET6 : AF_INET;
        addrinfoW *found = nullptr;
        if (GetAddrInfoW(reinterpret_cast<const wchar_t *>(target.address.utf16()), nullptr, &hints,
                         &found) != 0 ||
            !found) {
            state->send({Event::Kind::Ended, 0, platform::windows_message(WSAGetLastError())});
            return;
        }
        std::memcpy(&address, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof address));
        FreeAddrInfoW(found);
    }
    const HANDLE handle = target.ipv6 ? Icmp6CreateFile() : IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE) {
        state->send({Event::Kind::Ended, 0, platform::windows_message(int(GetLastError()))});
        return;
    }
    char data[32];
    std::memset(data, 'a', sizeof data);
    // One buffer serves both families, so it has room for either reply structure together with the
    // echoed data.
    std::vector<unsigned char> reply(sizeof(Icmp6Reply) + sizeof(ICMP_ECHO_REPLY) + sizeof data +
                                     8 + 64);
    const auto period = std::chrono::seconds(1);
    // Due at once, so the first echo does not wait for a period.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            // Waits until the next echo is due, but wakes early when the destructor clears the
            // probe. The predicate also covers a stop that came during the previous echo, before
            // this wait began.
            if (state->wake.wait_until(lock, next, [&] { return !state->probe; }))
                break;
        }
        next += period;
        // An Event starts out as a Loss and becomes an Answer only on a success status, so a
        // timeout, an unreachable host or a failed call each count as one lost probe.
        Event event;
        if (target.ipv6) {
            sockaddr_in6 source{};
            source.sin6_family = AF_INET6;
            auto *destination = reinterpret_cast<sockaddr_in6 *>(&address);
            const DWORD count =
                Icmp6SendEcho2(handle, nullptr, nullptr, nullptr, &source, destination, data,
                               WORD(sizeof data), nullptr, reply.data(), DWORD(reply.size()), 1000);
            if (count > 0 && Icmp6ParseReplies(reply.data(), DWORD(reply.size())) > 0) {
                Icmp6Reply answer;
                // Copied out of the byte buffer, so the fields are read from a properly typed and
                // aligned object.
                std::memcpy(&answer, reply.data(), sizeof answer);
                if (answer.status == IP_SUCCESS)
                    event = {Event::Kind::Answer, double(answer.round_trip), {}};
            }
        } else {
            const auto destination = reinterpret_cast<sockaddr_in *>(&address)->sin_addr.s_addr;
            const DWORD count =
                IcmpSendEcho2(handle, nullptr, nullptr, nullptr, destination, data,
                              WORD(sizeof data), nullptr, reply.data(), DWORD(reply.size()), 1000);
            const auto *answer = reinterpret_cast<const ICMP_ECHO_REPLY *>(reply.data());
            // The count comes first: with no reply the buffer still holds zeros or an earlier
            // answer. The round trip is in whole milliseconds, so a faster answer shows as 0.
            if (count > 0 && answer->Status == IP_SUCCESS)
                event = {Event::Kind::Answer, double(answer->RoundTripTime), {}};
        }
        // If the probe went away during the echo, send drops the event and the wait at the top of
        // the loop then ends the thread.
        state->send(event);
        // An echo that overran its second moves the schedule to now; otherwise late echoes would
        // be followed by a burst to catch up.
        if (std::chrono::steady_clock::now() > next)
            next = std::chrono::steady_clock::now();
    }
    IcmpCloseHandle(handle);
}

// Owns no thread, only a share of the state: the detached loop ends by itself after it sees the
// probe gone, at the latest when its current echo returns.
class IcmpProbe final : public PingProbe
{
public:
    explicit IcmpProbe(const Resolved &target) : state(std::make_shared<IcmpState>())
    {
        // Set before the thread starts, because the loop takes an empty pointer as the order to
        // stop.
        state->probe = this;
        std::thread(icmp_loop, target, state).detach();
    }
    ~IcmpProbe() override
    {
        // Waits for a report in progress, then clears the pointer so that none can follow. The
        // QObject base is destroyed after this body, so it is whole during that last report.
        std::lock_guard lock(state->mutex);
        state->probe = nullptr;
        state->wake.notify_all();
    }

private:
    std::shared_ptr<IcmpState> state;
};

#endif

} // namespace

// Goes through the probes once, in order. For 10, lost, 14 and 12 ms: 4 sent, 3 received, 25 %
// lost, average 12, and a jitter of (4 + 2) / 2 = 3.
Statistics statistics(const std::vector<Probe> &probes)
{
    Statistics stats;
    stats.sent = int(probes.size());
    double sum = 0, differences = 0;
    std::optional<double> previous;
    for (const auto &probe : probes) {
        if (!probe.ms)
            continue;
        const double ms = *probe.ms;
        ++stats.received;
        sum += ms;
        stats.min = stats.min ? std::min(*stats.min, ms) : ms;
        stats.max = stats.max ? std::max(*stats.max, ms) : ms;
        // `previous` is the last answer, not the last probe: a loss in between is skipped, and the
        // answers on both sides of it are compared.
        if (previous)
            differences += std::abs(ms - *previous);
        previous = ms;
    }
    if (stats.sent > 0)
        stats.loss_percent = 100.0 * (stats.sent - stats.received) / stats.sent;
    if (stats.received > 0)
        stats.avg = sum / stats.received;
    // n answers have n - 1 differences, so a jitter needs at least two answers; the test also
    // prevents a division by zero.
    if (stats.received > 1)
        stats.jitter = differences / (stats.received - 1);
    return stats;
}

QString statistics_text(const Statistics &stats)
{
    // The last call fills %3 to %7 in one go, the lowest markers left after the two counts. The
    // lone percent sign has no digit after it and stays as text.
    return QStringLiteral("Envoyés : %1 · Reçus : %2 · Perte : %3 % · Min : %4 · Moy : %5 · "
                          "Max : %6 · Gigue : %7")
        .arg(stats.sent)
        .arg(stats.received)
        .arg(decimal(stats.loss_percent), time_text(stats.min), time_text(stats.avg),
             time_text(stats.max), time_text(stats.jitter));
}

QString probe_line(const Probe &probe)
{
    return probe.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") +
           (probe.ms ? decimal(*probe.ms) + QStringLiteral(" ms") : QStringLiteral("perdu"));
}

QString first_line(const QString &host, const QString &address)
{
    // Both values go in with one call, so a percent sign inside them is not taken for a marker, as
    // in the IPv6 address fe80::1%12.
    return QStringLiteral("Suivi de %1 (%2)").arg(host, address);
}

QString history_detail(const QString &host, const Statistics &stats)
{
    return QStringLiteral("Suivi de %1 : %2 envoi(s), %3 % de perte")
        .arg(host)
        .arg(stats.sent)
        .arg(decimal(stats.loss_percent));
}

// Picks a step of 1, 2 or 5 times a power of ten, so that about four steps reach the largest time.
// 37 ms wants 9.25, which 5 does not reach, so the step is 10 and the top 40; 42 ms wants 10.5 and
// gives 20 and 60.
Scale scale_for(double largest_ms)
{
    // The floor of 0.1 keeps the logarithm away from zero. With no answers, wanted is 0.025, the
    // step 0.05 and the top one step.
    const double wanted = std::max(largest_ms, 0.1) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0}) {
        // The small tolerance lets a factor that equals the wanted step pass despite rounding; the
        // one below does the same for a time lying exactly on a line.
        if (factor * magnitude >= wanted * (1 - 1e-9)) {
            step = factor * magnitude;
            break;
        }
    }
    const double top = std::max(step, std::ceil(largest_ms / step - 1e-9) * step);
    return {step, top};
}

QByteArray csv_header()
{
    return QByteArrayLiteral("Heure;Durée (ms)");
}

void append_csv_row(QByteArray &out, const Probe &probe)
{
    out.append(csv::iso_date(double(probe.time.toSecsSinceEpoch())));
    out.append(csv::SEPARATOR);
    // QByteArray::number writes a decimal point whatever the locale, so 12.3456 gives 12.346. A
    // loss leaves the cell after the separator empty.
    if (probe.ms)
        out.append(QByteArray::number(*probe.ms, 'f', 3));
}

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
        // A duplicate is a further answer to a probe already counted; returning here also keeps
        // the line from the loss pattern.
        if (line.contains(QStringLiteral("(DUP!)")))
            return std::nullopt;
        return PingLine{PingLine::Kind::Answer, match.capturedView(1).toInt(),
                        match.capturedView(2).toDouble()};
    }
    // The loss pattern is anchored at the start, hence the trimming. One of its three alternatives
    // matches, and the loop finds which group holds the number.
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
    // The first word on a sequence number stands: after "no answer yet for icmp_seq=3", a late
    // answer to 3 is ignored and the probe remains a loss.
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
    // Here -n asks for numeric output, not for a count. No count is given, so ping runs until its
    // stream is closed.
    platform::Arguments arguments{program, platform::native_arg(QStringLiteral("-n"))};
    // iputils' -O reports each probe left without answer when the next one goes out; the
    // system's ping elsewhere reports its timeouts by itself.
    if (os == platform::Os::Other)
        arguments.push_back(platform::native_arg(QStringLiteral("-O")));
    arguments.push_back(platform::native_arg(address));
    return arguments;
}

// Blocks for the length of the name lookup. The outcome is in the result: a failure fills `error`,
// a success the numeric address and its family. The first address found is used, IPv4 or IPv6,
// since the hints leave the family open.
Resolved resolve(const QString &host)
{
    Resolved resolved;
#ifdef _WIN32
    start_sockets();
    addrinfoW hints{};
    // Asking for one socket type avoids getting the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfoW *found = nullptr;
    if (const int failure =
            GetAddrInfoW(reinterpret_cast<const wchar_t *>(host.utf16()), nullptr, &hints, &found);
        failure != 0 || !found) {
        resolved.error = platform::windows_message(failure ? failure : WSAHOST_NOT_FOUND);
        return resolved;
    }
    wchar_t text[NI_MAXHOST] = {};
    if (GetNameInfoW(found->ai_addr, socklen_t(found->ai_addrlen), text, NI_MAXHOST, nullptr, 0,
                     NI_NUMERICHOST) != 0)
        resolved.error = platform::windows_message(WSAGetLastError());
    resolved.address = QString::fromWCharArray(text);
    resolved.ipv6 = found->ai_family == AF_INET6;
    FreeAddrInfoW(found);
#else
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray name = host.toUtf8();
    if (const int failure = getaddrinfo(name.constData(), nullptr, &hints, &found);
        failure != 0 || !found) {
        // EAI_SYSTEM means that the real reason is in errno; the other codes have their own text
        // from gai_strerror.
        resolved.error = QString::fromLocal8Bit(failure == EAI_SYSTEM
                                                    ? std::generic_category().message(errno).c_str()
                                                    : gai_strerror(failure));
        return resolved;
    }
    char text[NI_MAXHOST] = {};
    if (const int failure = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text,
                                        nullptr, 0, NI_NUMERICHOST);
        failure != 0)
        resolved.error = QString::fromLocal8Bit(gai_strerror(failure));
    resolved.address = QString::fromLocal8Bit(text);
    resolved.ipv6 = found->ai_family == AF_INET6;
    freeaddrinfo(found);
#endif
    return resolved;
}

// May be called from any thread while the object exists. The event is copied into the queued call,
// so the caller's one can go at once, and the signal is emitted when the event loop of the
// object's thread gets to it.
void PingProbe::report(const Event &event)
{
    // Posted to this object rather than emitted here: its destruction drops what is still queued.
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            switch (event.kind) {
            case Event::Kind::Answer:
                emit answered(event.ms);
                break;
            case Event::Kind::Loss:
                emit lost();
                break;
            case Event::Kind::Ended:
                emit ended(event.message);
                break;
            }
        },
        Qt::QueuedConnection);
}

std::unique_ptr<PingProbe> start_ping(const Resolved &target, platform::Os os)
{
    return std::make_unique<PingProcess>(target, os);
}

#ifdef _WIN32
std::unique_ptr<PingProbe> start_icmp(const Resolved &target)
{
    return std::make_unique<IcmpProbe>(target);
}
#endif

Seam system_seam(platform::Os os)
{
    // `os` is captured by value because the seam outlives this call. A Windows build uses the echo
    // API when `os` is Windows; the remaining cases start the ping program.
    return {
        .resolve = [](const QString &host) { return resolve(host); },
        .start = [os](const Resolved &target) -> std::unique_ptr<PingProbe> {
#ifdef _WIN32
            if (os == platform::Os::Windows)
                return start_icmp(target);
#endif
            return start_ping(target, os);
        },
    };
}

} // namespace ping_monitor
