/*
 * Wraps OpenSSL for sockets that must not block: it builds client and server sessions on a
 * descriptor, steps their handshake, moves data, and makes self-signed identities. A client
 * session gets a context of its own, while server sessions are created from a context built once
 * out of PEM text. Either kind must be driven through TlsHandshake until it returns 1 before
 * application data flows through TlsWrite and TlsRead. Calls that may write to the socket run
 * under a SIGPIPE block. OpenSSL's per-thread error queue is emptied before each operation,
 * because SSL_get_error also looks at that queue and a stale entry would turn a would-block into a
 * hard failure.
 */
#include "platform/sockets/tls_context.h"

#include "platform/sockets/socket_pump.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace {

// Blocks SIGPIPE on this thread while OpenSSL writes; a SIGPIPE raised meanwhile is taken off
// the thread before the old mask comes back.
class CSigPipeBlock {
public:
    CSigPipeBlock()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        // Noted before blocking, so that a SIGPIPE already pending for someone else is not
        // swallowed by the destructor.
        m_wasPending = IsPending();
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~CSigPipeBlock()
    {
        // The zero timeout takes the signal without waiting. This has to precede restoring the
        // mask: a SIGPIPE still pending when it is unblocked would be delivered, and by default
        // that ends the process.
        if (!m_wasPending && IsPending()) {
            const timespec none{};
            sigtimedwait(&m_set, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    CSigPipeBlock(const CSigPipeBlock&) = delete;
    CSigPipeBlock& operator=(const CSigPipeBlock&) = delete;

private:
    bool IsPending() const
    {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t m_set;
    sigset_t m_old;
    bool m_wasPending = false;
};

bool IsDottedAddress(const std::string& name)
{
    in_addr address{};
    return inet_pton(AF_INET, name.c_str(), &address) == 1;
}

struct SFreeX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct SFreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct SFreeBio {
    void operator()(BIO* b) const { BIO_free(b); }
};

// Copies the text out, since the pointer refers to memory the BIO still owns.
std::string BioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, size_t(size)) : std::string();
}

} // namespace

SSL* CreateClientTlsSession(int fd, const std::string& serverName, const std::string& trustedFile)
{
    ERR_clear_error();
    // OpenSSL takes an empty host name as "do not check the name", so a session without one is
    // refused here.
    if (serverName.empty())
        return nullptr;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr)
        return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A peer that drops the connection without a TLS close message is then reported as an ordinary
    // end of stream, which TlsRead passes on as endOfStream.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_default_verify_paths(context);
    // A missing file leaves the system's authorities alone.
    if (!trustedFile.empty())
        SSL_CTX_load_verify_locations(context, trustedFile.c_str(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(context);
    SSL_CTX_free(context); // the session keeps its own reference
    if (ssl == nullptr)
        return nullptr;
    bool named = false;
    // An address is matched against the certificate's IP entries and sent without SNI, which
    // carries DNS names only. A host name needs both calls: one checks the certificate, the other
    // tells the server which name is wanted.
    if (IsDottedAddress(serverName)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName.c_str()) == 1;
    } else {
        named = SSL_set1_host(ssl, serverName.c_str()) == 1 &&
                SSL_set_tlsext_host_name(ssl, const_cast<char*>(serverName.c_str())) == 1;
    }
    // Partial writes let a send of 40000 bytes return after one record of at most 16384. The
    // moving buffer lets a retry pass the same bytes from another address.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (!named || SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        ERR_clear_error();
        return nullptr;
    }
    SSL_set_connect_state(ssl);
    return ssl;
}

// The caller owns the returned context. It holds its own references to the certificate and key, so
// the local owners can release theirs. Only the first certificate in the PEM text is read, and a
// key that does not match it yields null.
SSL_CTX* CreateServerTlsContext(const std::string& certificatePem, const std::string& privateKeyPem)
{
    ERR_clear_error();
    std::unique_ptr<BIO, SFreeBio> certificateBio(BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size())));
    std::unique_ptr<BIO, SFreeBio> keyBio(BIO_new_mem_buf(privateKeyPem.data(), int(privateKeyPem.size())));
    if (!certificateBio || !keyBio)
        return nullptr;
    std::unique_ptr<X509, SFreeX509> certificate(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    std::unique_ptr<EVP_PKEY, SFreeKey> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!certificate || !key || context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(context, certificate.get()) != 1 || SSL_CTX_use_PrivateKey(context, key.get()) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        if (context != nullptr)
            SSL_CTX_free(context);
        ERR_clear_error();
        return nullptr;
    }
    return context;
}

// The session takes its own reference to the context. Freeing the session leaves fd open, so
// closing it stays with the caller.
SSL* CreateServerTlsSession(SSL_CTX* context, int fd)
{
    ERR_clear_error();
    SSL* ssl = SSL_new(context);
    if (ssl == nullptr)
        return nullptr;
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        return nullptr;
    }
    SSL_set_accept_state(ssl);
    return ssl;
}

// Returns 1 when done, -1 on failure, and 0 when it must be called again once the socket is ready;
// only then is wantsWrite set, to tell which direction to poll for.
int TlsHandshake(SSL* ssl, bool* wantsWrite)
{
    CSigPipeBlock block;
    ERR_clear_error();
    const int result = SSL_do_handshake(ssl);
    if (result == 1)
        return 1;
    switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
        *wantsWrite = false;
        return 0;
    case SSL_ERROR_WANT_WRITE:
        *wantsWrite = true;
        return 0;
    default:
        ERR_clear_error();
        return -1;
    }
}

STlsTransfer TlsWrite(SSL* ssl, const void* data, int size)
{
    CSigPipeBlock block;
    ERR_clear_error();
    STlsTransfer done;
    const int result = SSL_write(ssl, data, size);
    if (result > 0) {
        done.count = result;
        return done;
    }
    const int error = SSL_get_error(ssl, result);
    // Either direction can hold up a write, because TLS may have to read protocol messages first;
    // wantsWrite says which one to wait for. An error outside these two leaves count and both
    // flags as initialised.
    done.wouldBlock = error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ;
    done.wantsWrite = error == SSL_ERROR_WANT_WRITE;
    ERR_clear_error();
    return done;
}

STlsTransfer TlsRead(SSL* ssl, void* data, int size)
{
    CSigPipeBlock block;
    ERR_clear_error();
    STlsTransfer done;
    const int result = SSL_read(ssl, data, size);
    if (result > 0) {
        done.count = result;
        return done;
    }
    const int error = SSL_get_error(ssl, result);
    done.wouldBlock = error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    done.wantsWrite = error == SSL_ERROR_WANT_WRITE;
    // Set when the peer has ended the stream, which keeps that apart from a broken connection.
    done.endOfStream = error == SSL_ERROR_ZERO_RETURN;
    ERR_clear_error();
    return done;
}

// A single call sends the close message without waiting for the peer's answer; its result is
// ignored because the connection is being given up anyway.
void TlsShutdown(SSL* ssl)
{
    CSigPipeBlock block;
    ERR_clear_error();
    SSL_shutdown(ssl);
    ERR_clear_error();
}

// The first name also becomes the subject's common name, which OpenSSL limits to 64 characters.
// out is written only after every step has succeeded.
bool CreateSelfSignedIdentity(const std::vector<std::string>& names, STlsIdentity* out)
{
    ERR_clear_error();
    if (names.empty())
        return false;
    std::unique_ptr<EVP_PKEY, SFreeKey> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, SFreeX509> certificate(X509_new());
    if (!key || !certificate)
        return false;
    X509* x = certificate.get();
    uint8_t serial[16];
    if (RAND_bytes(serial, sizeof(serial)) != 1)
        return false;
    serial[0] &= 0x7F; // a positive number
    BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
    ASN1_INTEGER* serialNumber = number != nullptr ? BN_to_ASN1_INTEGER(number, nullptr) : nullptr;
    BN_free(number);
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows the extension
    // added below.
    bool good = serialNumber != nullptr && X509_set_version(x, 2) == 1 && X509_set_serialNumber(x, serialNumber) == 1;
    ASN1_INTEGER_free(serialNumber);
    // Starting an hour in the past tolerates peers whose clocks run slightly behind. The end is
    // 3650 days from now, leap days not counted.
    good = good && X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr &&
           X509_gmtime_adj(X509_getm_notAfter(x), 10L * 365 * 24 * 3600) != nullptr &&
           X509_set_pubkey(x, key.get()) == 1;
    X509_NAME* subject = X509_get_subject_name(x);
    good = good &&
           X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(names[0].c_str()), -1, -1, 0) == 1 &&
           X509_set_issuer_name(x, subject) == 1;
    std::string alternatives;
    for (const std::string& name : names)
        alternatives += (alternatives.empty() ? "" : ",") + std::string(IsDottedAddress(name) ? "IP:" : "DNS:") + name;
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, alternatives.c_str());
    // The certificate stores a copy, so the extension is freed whether or not this worked.
    good = good && extension != nullptr && X509_add_ext(x, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    // Signing comes after every field is set, as a later change would invalidate the signature.
    good = good && X509_sign(x, key.get(), EVP_sha256()) > 0;
    std::unique_ptr<BIO, SFreeBio> certificateText(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, SFreeBio> keyText(BIO_new(BIO_s_mem()));
    // No cipher is given, so the private key comes out as unencrypted PEM, which
    // CreateServerTlsContext can load without a passphrase.
    good = good && certificateText && keyText && PEM_write_bio_X509(certificateText.get(), x) == 1 &&
           PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (!good) {
        ERR_clear_error();
        return false;
    }
    out->certificatePem = BioText(certificateText.get());
    out->privateKeyPem = BioText(keyText.get());
    return true;
}
