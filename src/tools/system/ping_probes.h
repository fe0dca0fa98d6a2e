#pragma once

#include "platform/os.h"
#include "tools/system/ping_event.h"
#include "tools/system/ping_resolve.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The ping monitor's probes: one a second to one host until stopped. They come through a seam,
// so tests script them.
namespace ping_monitor {

// One following: probes go out while it lives, and each is told by a signal on the thread the
// object lives on. Its own threads hand their events to it, not to its receivers, so destroying
// it stops the probes, leaves no process behind and drops every event still on its way: nothing
// of it reaches a receiver afterwards. Destroy it on its thread, never inside its own signal.
class PingProbe : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PingProbe)

public:
    PingProbe() = default;

    // From any thread while this object lives: told by a signal at a later turn of its event
    // loop, in the order reported.
    void report(const Event &event);

signals:
    void answered(double ms);
    void lost();
    // The probes ended by themselves or could not start; nothing follows.
    void ended(const QString &why);
};

// Where the probes come from: the system's, or a test's.
struct Seam
{
    std::function<Resolved(const QString &host)> resolve;
    // Starts probing; a failure to start is told by `ended`, so connect before the event loop
    // turns.
    std::function<std::unique_ptr<PingProbe>(const Resolved &target)> start;
};
Seam system_seam(platform::Os os = platform::current_os());

// The system's ping as probes: its lines parsed, each probe reported once (a late answer after
// its loss, a duplicate or a second report of the same loss is dropped).
std::unique_ptr<PingProbe> start_ping(const Resolved &target, platform::Os os);
#ifdef _WIN32
// The system's ICMP API, one echo a second with a 1 s timeout, on a thread of its own.
std::unique_ptr<PingProbe> start_icmp(const Resolved &target);
#endif

} // namespace ping_monitor
