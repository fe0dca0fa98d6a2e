/*
 * Sends one ICMP echo a second through the Windows API on a detached thread and reports each
 * outcome as an event. The probe object and the thread share one state by shared pointer, so
 * either may go first. The state's mutex guards the pointer back to the probe: the destructor
 * clears it, and the thread reads it before each echo and each report. A thread caught inside an
 * echo therefore outlives its probe by at most that echo's timeout, then leaves its loop and
 * closes its handle.
 */
#include "tools/system/ping_probes.h"

#include "platform/system_message.h"
#include "tools/system/ping_resolve.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format off
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ping_monitor {

namespace {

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
// Declared outside the packing: the 4-byte alignment of status adds two bytes after the 26-byte
// address, which puts it at offset 28, as the assertion checks.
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
        // The lock is held through report, so the probe cannot finish its destruction halfway
        // through the call. Report only queues the event, so the hold is short.
        std::lock_guard lock(mutex);
        if (probe)
            probe->report(event);
    }
};

// Runs on a detached thread: an echo takes up to its timeout, and stopping must not wait for it.
void icmp_loop(Resolved target, std::shared_ptr<IcmpState> state)
{
    start_sockets();
    sockaddr_storage address{};
    {
        addrinfoW hints{};
        // The address is already numeric text, so this flag keeps the call from doing a name
        // lookup.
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
    // One buffer serves both address families, so it has room for either reply structure, the
    // echoed data and some spare bytes.
    std::vector<unsigned char> reply(sizeof(Icmp6Reply) + sizeof(ICMP_ECHO_REPLY) + sizeof data +
                                     8 + 64);
    const auto period = std::chrono::seconds(1);
    // The first deadline is now, so the first echo goes out at once.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(state->mutex);
            // The predicate is also tested before sleeping, so a stop that came during the last
            // echo is not missed. The lock ends with this block: holding it through the echo would
            // make the destructor wait.
            if (state->wake.wait_until(lock, next, [&] { return !state->probe; }))
                break;
        }
        next += period;
        // An event starts as a loss, so timeouts, error statuses and failed calls need no branch
        // of their own.
        Event event;
        if (target.ipv6) {
            sockaddr_in6 source{};
            source.sin6_family = AF_INET6;
            auto *destination = reinterpret_cast<sockaddr_in6 *>(&address);
            const DWORD count =
                Icmp6SendEcho2(handle, nullptr, nullptr, nullptr, &source, destination, data,
                               WORD(sizeof data), nullptr, reply.data(), DWORD(reply.size()), 1000);
            // The IPv6 reply buffer has to go through Icmp6ParseReplies before its fields can be
            // read.
            if (count > 0 && Icmp6ParseReplies(reply.data(), DWORD(reply.size())) > 0) {
                Icmp6Reply answer;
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
            if (count > 0 && answer->Status == IP_SUCCESS)
                event = {Event::Kind::Answer, double(answer->RoundTripTime), {}};
        }
        state->send(event);
        // An echo that overran its second moves the deadline to now, so late probes are not made
        // up for in a burst. Sent at 10.0 s and timed out at 11.02 s, it makes the next one due at
        // 11.02 s, not 11.0 s.
        if (std::chrono::steady_clock::now() > next)
            next = std::chrono::steady_clock::now();
    }
    IcmpCloseHandle(handle);
}

class IcmpProbe final : public PingProbe
{
public:
    explicit IcmpProbe(const Resolved &target) : state(std::make_shared<IcmpState>())
    {
        // Set before the thread exists, so this write needs no lock.
        state->probe = this;
        std::thread(icmp_loop, target, state).detach();
    }
    ~IcmpProbe() override
    {
        // Waits for a report in progress; once the pointer is cleared, the thread can no longer
        // reach this object.
        std::lock_guard lock(state->mutex);
        state->probe = nullptr;
        state->wake.notify_all();
    }

private:
    std::shared_ptr<IcmpState> state;
};

} // namespace

std::unique_ptr<PingProbe> start_icmp(const Resolved &target)
{
    return std::make_unique<IcmpProbe>(target);
}

} // namespace ping_monitor
