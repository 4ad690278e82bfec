/*
 * Opens loopback TCP sockets and moves bytes over them with blocking calls. The constructor
 * connects at once and leaves the outcome in connected(); later errors show as short reads or an
 * early return from send. The reads share one stream, so each starts where the last one stopped.
 */
#include "tests/support/console_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace gx::test {

int makeListener(int* outPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port is still 0 at bind, which makes the system pick a free one; getsockname then writes
    // the chosen port back into address.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 50) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (outPort)
        *outPort = ntohs(address.sin_port);
    // The caller owns the descriptor from here on.
    return fd;
}

ConsoleClient::ConsoleClient(int port, int family)
{
    m_fd = ::socket(family, SOCK_STREAM, 0);
    timeval timeout{};
    timeout.tv_sec = 10;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(static_cast<uint16_t>(port));
        address->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(static_cast<uint16_t>(port));
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&storage), length) == 0;
}

void ConsoleClient::send(const std::string& bytes)
{
    size_t offset = 0;
    while (offset < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing
        // to a closed connection would raise SIGPIPE and by default end the test program.
        const ssize_t sent = ::send(m_fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        offset += static_cast<size_t>(sent);
    }
}

std::string ConsoleClient::read(size_t count)
{
    std::string bytes;
    while (bytes.size() < count) {
        char buffer[4096];
        // Asks for no more than is still lacking, so later bytes stay for the next read: for a
        // count of 5000, after 4096 bytes it asks for 904.
        const ssize_t received = ::recv(m_fd, buffer, std::min(sizeof(buffer), count - bytes.size()), 0);
        if (received <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(received));
    }
    return bytes;
}

std::string ConsoleClient::readUntil(const std::string& end)
{
    std::string bytes;
    char byte;
    // Reading single bytes keeps anything after end in the socket. The size test comes first so
    // that the subtraction cannot wrap below zero.
    while (bytes.size() < end.size() || bytes.compare(bytes.size() - end.size(), end.size(), end) != 0) {
        if (::recv(m_fd, &byte, 1, 0) != 1)
            break;
        bytes.push_back(byte);
    }
    return bytes;
}

bool ConsoleClient::readsEnd()
{
    char byte;
    // Only an orderly close gives 0; a timeout gives -1 and a waiting byte gives 1, and that byte
    // is consumed.
    return ::recv(m_fd, &byte, 1, 0) == 0;
}

void ConsoleClient::shutdownWriting()
{
    ::shutdown(m_fd, SHUT_WR);
}

void ConsoleClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second close, such as the destructor's, do nothing instead of closing a descriptor
    // number that was reused.
    m_fd = -1;
}

} // namespace gx::test
