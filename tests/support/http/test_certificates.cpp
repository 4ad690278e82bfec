#include "tests/support/http/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace gx::test {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr makeKey()
{
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for key, signed by issuerKey under issuer (itself when issuer is null).
CertPtr makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                        const char* altNames, long serial)
{
    CertPtr certificate(X509_new(), &X509_free);
    X509* cert = certificate.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from a day ago, so clocks a little apart do not matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("gx tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509* signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    bool ok = addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (isCa) {
        ok = ok && addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert, signer, NID_key_usage, "critical,digitalSignature") &&
             addExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert, signer, NID_subject_alt_name, altNames);
        if (issuer)
            ok = ok && addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    if (!ok || X509_sign(cert, issuerKey, EVP_sha256()) == 0)
        return CertPtr(nullptr, &X509_free);
    return certificate;
}

bool writePem(const std::string& path, X509* certificate, EVP_PKEY* key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "w"), &BIO_free);
    if (!bio)
        return false;
    return certificate ? PEM_write_bio_X509(bio.get(), certificate) == 1
                       : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

bool writeDer(const std::string& path, X509* certificate)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "wb"), &BIO_free);
    return bio && i2d_X509_bio(bio.get(), certificate) == 1;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

} // namespace

TestCertificates::TestCertificates()
{
    char pattern[] = "/tmp/gx_certs_XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("TestCertificates: mkdtemp");
        return;
    }
    m_folder = std::string(pattern) + "/";

    KeyPtr caKey = makeKey();
    KeyPtr serverKey = makeKey();
    KeyPtr wrongKey = makeKey();
    KeyPtr selfKey = makeKey();
    if (!caKey || !serverKey || !wrongKey || !selfKey) {
        std::fprintf(stderr, "TestCertificates: cannot make keys\n");
        return;
    }
    CertPtr ca = makeCertificate(caKey.get(), "gx test CA", nullptr, caKey.get(), true, nullptr, 1);
    if (!ca) {
        std::fprintf(stderr, "TestCertificates: cannot make the CA\n");
        return;
    }
    CertPtr server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false,
                                     "IP:127.0.0.1,DNS:localhost", 2);
    CertPtr wrong = makeCertificate(wrongKey.get(), "wrong-host.invalid", ca.get(), caKey.get(), false,
                                    "DNS:wrong-host.invalid", 3);
    CertPtr self = makeCertificate(selfKey.get(), "127.0.0.1", nullptr, selfKey.get(), false,
                                   "IP:127.0.0.1,DNS:localhost", 4);
    if (!server || !wrong || !self) {
        std::fprintf(stderr, "TestCertificates: cannot make the server certificates\n");
        return;
    }
    m_ready = writePem(caPem(), ca.get(), nullptr) && writeDer(caDer(), ca.get()) &&
              writePem(certificate("server"), server.get(), nullptr) &&
              writePem(key("server"), nullptr, serverKey.get()) &&
              writePem(certificate("wrong_host"), wrong.get(), nullptr) &&
              writePem(key("wrong_host"), nullptr, wrongKey.get()) &&
              writePem(certificate("self_signed"), self.get(), nullptr) &&
              writePem(key("self_signed"), nullptr, selfKey.get());
    if (!m_ready)
        std::fprintf(stderr, "TestCertificates: cannot write into %s\n", m_folder.c_str());
}

TestCertificates::~TestCertificates()
{
    if (!m_folder.empty())
        ::nftw(m_folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace gx::test
