#pragma once

#include <QString>

// The host the ping monitor follows, resolved once before the probes go out.
namespace ping_monitor {

// The host's first address as text, or the system's message.
struct Resolved
{
    QString address;
    bool ipv6 = false;
    QString error; // empty when resolved
};
Resolved resolve(const QString &host);

#ifdef _WIN32
// Winsock, started once for the whole program: resolving and the ICMP probes both need it.
void start_sockets();
#endif

} // namespace ping_monitor
