/*
 * Runs the system's ping as a child process and turns its output into probe signals, and chooses
 * between that and the ICMP API. Lines arrive on the stream's reader thread, pass through the line
 * reader, and become events that report queues to the thread the probe lives on. Both kinds of
 * probe share that last step.
 */
#include "tools/system/ping_probes.h"

#include "platform/process.h"
#include "platform/system_programs.h"
#include "tools/system/ping.h"
#include "tools/system/ping_lines.h"

#include <atomic>

namespace ping_monitor {

namespace {

QString ended_text(const QString &message)
{
    return message.isEmpty() ? QStringLiteral("La commande ping s’est arrêtée.") : message;
}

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
                    // An end told before the constructor has finished starting the stream is
                    // worded as a failure to start, a later one as the command having stopped.
                    report({Event::Kind::Ended, 0,
                            starting.load() ? ping::start_failure_text(message)
                                            : ended_text(message)});
                },
        };
        // LC_ALL=C keeps the output from following the user's locale, since its lines are parsed.
        stream = platform::processes().stream(monitor_arguments(target.address, os, program),
                                              {QByteArrayLiteral("LC_ALL=C")}, std::move(handlers));
        starting.store(false);
    }

    // The stream goes first, because its handlers use the reader and the flag, which must still
    // exist while it shuts down.
    ~PingProcess() override { stream.reset(); }

private:
    LineReader reader{[this](const Event &event) { report(event); }};
    // Atomic because the constructor clears it while the reader thread may be reading it.
    std::atomic<bool> starting{true};
    std::unique_ptr<platform::LineStream> stream;
};

} // namespace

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

Seam system_seam(platform::Os os)
{
    return {
        .resolve = [](const QString &host) { return resolve(host); },
        .start = [os](const Resolved &target) -> std::unique_ptr<PingProbe> {
#ifdef _WIN32
            if (os == platform::Os::Windows)
                return start_icmp(target);
#endif
            // Also reached in a Windows build when the caller asks for another system.
            return start_ping(target, os);
        },
    };
}

} // namespace ping_monitor
