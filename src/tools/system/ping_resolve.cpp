/*
 * Turns a host name into the numeric text of its first address and a flag for its family, with a
 * Winsock and a POSIX branch of the same two steps: look the name up, then format the result. The
 * calls block until the resolver answers. A failure comes back as text in the error field, so
 * callers test that field before using the address.
 */
#include "tools/system/ping_resolve.h"

#ifdef _WIN32
#include "platform/system_message.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>
#endif

namespace ping_monitor {

#ifdef _WIN32
void start_sockets()
{
    // A static local is initialised once even when several threads arrive together, so the
    // resolver and the echo threads can each call this freely.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#endif

Resolved resolve(const QString &host)
{
    Resolved resolved;
#ifdef _WIN32
    start_sockets();
    addrinfoW hints{};
    // Naming one socket type avoids getting the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfoW *found = nullptr;
    if (const int failure =
            GetAddrInfoW(reinterpret_cast<const wchar_t *>(host.utf16()), nullptr, &hints, &found);
        failure != 0 || !found) {
        // A lookup that succeeds with an empty list has no code of its own, so it is told as host
        // not found.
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
        // EAI_SYSTEM only says that the cause is in errno, so the message is taken from there.
        resolved.error = QString::fromLocal8Bit(failure == EAI_SYSTEM
                                                    ? std::generic_category().message(errno).c_str()
                                                    : gai_strerror(failure));
        return resolved;
    }
    char text[NI_MAXHOST] = {};
    // A failure here does not return early, because the list still has to be freed below.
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

} // namespace ping_monitor
