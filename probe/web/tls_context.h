// TLS for the web address, as the settings file asks: TLS versions, TLS
// 1.2's cipher suites and the curves in the order given, client
// certificates asked for, required and verified against a CA as the
// exporters' client_auth_type names it, and each handshake served the
// certificate on disk at that moment (TlsCredentials).
#pragma once

#include <string>

#include "tls_credentials.h"
#include "web_config.h"

namespace probe {

class TlsContext {
 public:
  TlsContext(TlsSettings settings, TlsCredentials::Warn warn);

  // Reads the certificate and key and tries every setting on a context of
  // its own: "" or one line of why TLS cannot be served so. A key every
  // user can read is told to `warn`.
  std::string Check();

  // Sets up `sslCtx`, an SSL_CTX the server made: "" or why not.
  std::string Configure(void* sslCtx);

 private:
  static int OnHandshake(SSL* ssl, void* self);

  const TlsSettings settings_;
  const TlsCredentials::Warn warn_;
  TlsCredentials credentials_;
};

}  // namespace probe
