#pragma once
// TlsChannel: the server side of TLS over memory buffers, for the loopback test servers' libuv connections.

#include <memory>
#include <string>

namespace gx::test {

/** A server certificate and key loaded for TLS; shared by the connections of one server. */
class TlsServerContext
{
public:
    /** PEM files; isReady() is false when either cannot be loaded (the reason goes to stderr). */
    TlsServerContext(const std::string& certificatePath, const std::string& keyPath);
    ~TlsServerContext();
    TlsServerContext(const TlsServerContext&) = delete;
    TlsServerContext& operator=(const TlsServerContext&) = delete;

    bool isReady() const { return m_context != nullptr; }
    /** The OpenSSL SSL_CTX. */
    void* handle() const { return m_context; }

private:
    void* m_context = nullptr;
};

/** One connection's TLS: ciphertext in, plaintext out, and the reverse. Not thread-safe. */
class TlsChannel
{
public:
    explicit TlsChannel(const TlsServerContext& context);
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    /** Takes bytes from the peer; appends what they decrypt to. False when the session failed (a rejected
     *  handshake, a bad record) or the peer closed it; output() may still hold an alert to send. */
    bool receive(const char* bytes, size_t length, std::string& plaintext);
    /** Encrypts bytes for the peer into output(). */
    bool send(const char* bytes, size_t length);
    /** Ciphertext waiting to go to the peer (handshake messages, records); taken and cleared. */
    std::string takeOutput();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gx::test
