#pragma once
// TestCertificates: a certificate authority and server certificates made at run time, for TLS tests. No key is
// ever committed: each instance makes fresh ones.

#include <string>

namespace gx::test {

/**
 * A new CA and three server certificates with their keys (EC P-256), as PEM files in a fresh temporary folder that
 * the destructor removes: "server" is signed by the CA for 127.0.0.1 and localhost, "wrong_host" is signed by the CA
 * for wrong-host.invalid only, "self_signed" names 127.0.0.1 but is signed by nobody's CA. The CA is also written
 * as DER ("ca.der").
 */
class TestCertificates
{
public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    /** False when OpenSSL could not make or write them (the reason went to stderr). */
    bool isReady() const { return m_ready; }
    /** The folder, ending with "/". */
    const std::string& folder() const { return m_folder; }

    std::string caPem() const { return m_folder + "ca.pem"; }
    std::string caDer() const { return m_folder + "ca.der"; }
    /** "<name>.pem" and "<name>.key" for name "server", "wrong_host" or "self_signed". */
    std::string certificate(const std::string& name) const { return m_folder + name + ".pem"; }
    std::string key(const std::string& name) const { return m_folder + name + ".key"; }

private:
    std::string m_folder;
    bool m_ready = false;
};

} // namespace gx::test
