#pragma once
// Helpers of the networking tests: the scheduler pump, and a port nobody serves.

#include "tests/support/scheduler_pump.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace gx::test {

/** A loopback port nobody listens on: it stays bound, without a listener, until the process ends, so a connection
 *  to it is refused however many other tests take ports meanwhile. */
inline uint16_t unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace gx::test
