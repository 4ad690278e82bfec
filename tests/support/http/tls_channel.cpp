#include "tests/support/http/tls_channel.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdio>

namespace gx::test {

TlsServerContext::TlsServerContext(const std::string& certificatePath, const std::string& keyPath)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        return;
    if (SSL_CTX_use_certificate_chain_file(context, certificatePath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "TlsServerContext: cannot load %s / %s\n", certificatePath.c_str(), keyPath.c_str());
        SSL_CTX_free(context);
        return;
    }
    m_context = context;
}

TlsServerContext::~TlsServerContext()
{
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

struct TlsChannel::Impl
{
    SSL* ssl = nullptr;
    BIO* in = nullptr;
    BIO* out = nullptr;
};

TlsChannel::TlsChannel(const TlsServerContext& context) : m_impl(std::make_unique<Impl>())
{
    m_impl->ssl = SSL_new(static_cast<SSL_CTX*>(context.handle()));
    m_impl->in = BIO_new(BIO_s_mem());
    m_impl->out = BIO_new(BIO_s_mem());
    // The session owns both memory buffers from here on.
    SSL_set_bio(m_impl->ssl, m_impl->in, m_impl->out);
    SSL_set_accept_state(m_impl->ssl);
}

TlsChannel::~TlsChannel()
{
    SSL_free(m_impl->ssl);
}

bool TlsChannel::receive(const char* bytes, size_t length, std::string& plaintext)
{
    if (length > 0 && BIO_write(m_impl->in, bytes, static_cast<int>(length)) <= 0)
        return false;
    if (!SSL_is_init_finished(m_impl->ssl)) {
        const int result = SSL_do_handshake(m_impl->ssl);
        if (result <= 0) {
            const int error = SSL_get_error(m_impl->ssl, result);
            ERR_clear_error();
            return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
        }
    }
    char buffer[16 * 1024];
    for (;;) {
        const int read = SSL_read(m_impl->ssl, buffer, sizeof(buffer));
        if (read > 0) {
            plaintext.append(buffer, static_cast<size_t>(read));
            continue;
        }
        const int error = SSL_get_error(m_impl->ssl, read);
        ERR_clear_error();
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }
}

bool TlsChannel::send(const char* bytes, size_t length)
{
    while (length > 0) {
        const int written = SSL_write(m_impl->ssl, bytes, static_cast<int>(length));
        if (written <= 0) {
            ERR_clear_error();
            return false;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

std::string TlsChannel::takeOutput()
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(m_impl->out, &data);
    std::string output(data, length > 0 ? static_cast<size_t>(length) : 0);
    (void)BIO_reset(m_impl->out);
    return output;
}

} // namespace gx::test
