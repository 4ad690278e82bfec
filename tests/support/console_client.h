#pragma once
// ConsoleClient: a TCP client of gx::Console for tests, and makeListener, a loopback socket to serve it on.

#include <sys/socket.h>

#include <string>

namespace gx::test {

/** A listening socket on 127.0.0.1 with a port the system picks; -1 on failure. */
int makeListener(int* outPort);

/** A console client; every read is bounded by a receive timeout, so a missing reply fails instead of hanging. */
class ConsoleClient
{
public:
    explicit ConsoleClient(int port, int family = AF_INET);
    ~ConsoleClient() { close(); }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& bytes);
    /** Exactly count bytes, or fewer when the console closes the connection or the timeout passes. */
    std::string read(size_t count);
    /** The bytes up to and including the first occurrence of end, or what came before the end or the timeout. */
    std::string readUntil(const std::string& end);
    /** True when the console closed the connection without sending anything more. */
    bool readsEnd();
    void shutdownWriting();
    void close();

private:
    int m_fd = -1;
    bool m_connected = false;
};

} // namespace gx::test
