/* OpenSSL 3 under the names civetweb loads it by.
 *
 * civetweb opens "libssl.so" and "libcrypto.so" when it starts serving TLS
 * and looks up each function it uses there. This library is "libssl.so" in
 * the probe's own directory (libcrypto.so links to it): it depends on
 * libssl.so.3, which depends on libcrypto.so.3, so every name is found
 * through it, and adds the one function OpenSSL 3 has only as a macro. */
#include <openssl/ssl.h>

#undef SSL_get_peer_certificate

/* As in OpenSSL 1.1: the peer's certificate, a reference the caller frees. */
X509 *SSL_get_peer_certificate(const SSL *ssl);

X509 *SSL_get_peer_certificate(const SSL *ssl) {
  return SSL_get1_peer_certificate(ssl);
}
