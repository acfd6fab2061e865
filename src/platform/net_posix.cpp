/*
 * Checks whether a TCP port answers: it resolves the host, starts a non-blocking connect to the
 * first address and waits on poll for the socket to become writable until the deadline. The socket
 * and the address list are released on every path once resolution succeeds.
 */
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net.h"

namespace orvane::platform {

bool tcp_connect_probe(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    // A NUL would cut the name short and probe some other host.
    if (host.find('\0') != std::string::npos)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is the port's decimal text, so no service-name lookup takes place.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return false;

    // Only the first address is tried: the probe answers for what a client would reach first.
    const addrinfo* first = found;
    // Non-blocking, so connect returns at once (usually with EINPROGRESS) and poll bounds the
    // wait; any other connect error leaves the result false.
    int fd = ::socket(first->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool reachable = false;
    if (fd >= 0) {
        int rc = ::connect(fd, first->ai_addr, first->ai_addrlen);
        if (rc == 0) {
            reachable = true;
        } else if (errno == EINPROGRESS) {
            auto deadline = std::chrono::steady_clock::now() + timeout;
            while (true) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() < 0)
                    break;
                pollfd p{fd, POLLOUT, 0};
                int n = ::poll(&p, 1, static_cast<int>(left.count()));
                // An interrupted poll retries with the time left recomputed, so the total wait
                // stays within the timeout.
                if (n < 0 && errno == EINTR)
                    continue;
                if (n > 0) {
                    int so_error = 0;
                    socklen_t len = sizeof so_error;
                    // Writability only means the attempt ended; SO_ERROR tells a connection from a
                    // refusal. A poll result of zero is a timeout and stays false.
                    reachable = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) == 0 && so_error == 0;
                }
                break;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return reachable;
}

}  // namespace orvane::platform
