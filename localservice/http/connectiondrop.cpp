/*
 * Finds a socket of this process by walking the descriptor entries in /proc/self/fd. It shuts down
 * the first socket whose local port, peer port and peer address all match. matches asks the kernel
 * for each descriptor's local and peer addresses, and portOf and hostOf read them for IPv4 and
 * IPv6 only.
 */
#include "http/connectiondrop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>

namespace {

int portOf(const sockaddr_storage& address)
{
    // Other address families give -1.
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

std::string hostOf(const sockaddr_storage& address)
{
    // The buffer is zero-filled, so an unknown family or a failed conversion returns an empty
    // string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

bool matches(int fd, const std::string& peerAddress, int peerPort, int localPort)
{
    sockaddr_storage local {};
    sockaddr_storage peer {};
    socklen_t length = sizeof local;
    // Descriptors that are not sockets fail getsockname and are skipped.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || portOf(local) != localPort)
        return false;
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    // The peer host is compared as inet_ntop text. An IPv4 client on an IPv6 socket therefore has
    // to be given in its ::ffff: mapped form to match.
    return portOf(peer) == peerPort && hostOf(peer) == peerAddress;
}

} // namespace

bool ConnectionDrop::drop(const std::string& peerAddress, int peerPort, int localPort)
{
    std::error_code error;
    // The error_code overload keeps a missing or unreadable directory from throwing; the loop then
    // sees no entries and the result is false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        // Names that are not all digits are skipped, so stoi only sees plain numbers.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int fd = std::stoi(name);
        // Only the first match is acted on. SHUT_RDWR ends both directions without closing the
        // descriptor, so the server's own handle stays valid.
        if (matches(fd, peerAddress, peerPort, localPort))
            return ::shutdown(fd, SHUT_RDWR) == 0;
    }
    return false;
}
