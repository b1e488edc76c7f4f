#pragma once
// The socket pump's TLS sessions over OpenSSL (private to platform/sockets). Every call clears
// OpenSSL's error queue first and blocks SIGPIPE on the calling thread while OpenSSL writes to a
// socket whose peer may be gone, so that a broken connection is an error, never a signal.

#include <openssl/ssl.h>

#include <string>

// A client session over the connected socket fd: TLS 1.2 or newer, the server's certificate
// checked against the system's authorities and the certificates of trustedFile (when not
// empty) and against serverName (a DNS name or a dotted IPv4 address). Null when it cannot be
// made (an empty server name among the reasons).
SSL* CreateClientTlsSession(int fd, const std::string& serverName, const std::string& trustedFile);
// A server context presenting the identity; null when the PEM texts do not hold a matching
// certificate and key.
SSL_CTX* CreateServerTlsContext(const std::string& certificatePem, const std::string& privateKeyPem);
SSL* CreateServerTlsSession(SSL_CTX* context, int fd);

// One step of the handshake: 1 done, 0 waiting (*wantsWrite: for the socket to be writable,
// else readable), -1 failed.
int TlsHandshake(SSL* ssl, bool* wantsWrite);

struct STlsTransfer {
    int count = 0;            // bytes moved (> 0), else see the flags
    bool wouldBlock = false;  // try again after the next event
    bool wantsWrite = false;  // with wouldBlock: the socket must be writable first
    bool endOfStream = false; // reading: the peer ended the session
};
STlsTransfer TlsWrite(SSL* ssl, const void* data, int size);
STlsTransfer TlsRead(SSL* ssl, void* data, int size);
// Sends the closing alert if it can without waiting.
void TlsShutdown(SSL* ssl);
