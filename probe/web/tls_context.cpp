#include "tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fstream>
#include <map>
#include <memory>
#include <string_view>

namespace probe {
namespace {

// OpenSSL's last complaint, or `otherwise`.
std::string OpenSslError(const char* otherwise) {
  const unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  if (e == 0) return otherwise;
  char text[256];
  ERR_error_string_n(e, text, sizeof text);
  return text;
}

// The exporters' curve names in OpenSSL's.
bool CurveName(const std::string& name, std::string& out) {
  static const std::map<std::string, std::string> kNames = {
      {"CurveP256", "P-256"},
      {"CurveP384", "P-384"},
      {"CurveP521", "P-521"},
      {"X25519", "X25519"},
  };
  const auto it = kNames.find(name);
  if (it == kNames.end()) return false;
  out = it->second;
  return true;
}

// TLS 1.2's suites by their IANA names in OpenSSL's names, in order.
std::string CipherList(const std::vector<std::string>& suites,
                       std::string& list) {
  struct CtxDeleter {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  std::unique_ptr<SSL_CTX, CtxDeleter> all(SSL_CTX_new(TLS_server_method()));
  if (!all || SSL_CTX_set_cipher_list(all.get(), "ALL:@SECLEVEL=0") != 1) {
    return "cipher_suites: " + OpenSslError("OpenSSL lists no cipher suites");
  }
  const STACK_OF(SSL_CIPHER)* known = SSL_CTX_get_ciphers(all.get());
  for (const std::string& suite : suites) {
    const char* found = nullptr;
    for (int i = 0; i < sk_SSL_CIPHER_num(known); ++i) {
      const SSL_CIPHER* c = sk_SSL_CIPHER_value(known, i);
      const char* standard = SSL_CIPHER_standard_name(c);
      if (standard != nullptr && suite == standard &&
          std::string_view(SSL_CIPHER_get_version(c)) != "TLSv1.3") {
        found = SSL_CIPHER_get_name(c);
      }
    }
    if (found == nullptr) {
      return "cipher_suites: \"" + suite +
             "\": not a cipher suite of TLS 1.2 or before that OpenSSL has";
    }
    if (!list.empty()) list += ':';
    list += found;
  }
  return {};
}

int AnyCertificate(int, X509_STORE_CTX*) { return 1; }

}  // namespace

TlsContext::TlsContext(TlsSettings settings, TlsCredentials::Warn warn)
    : settings_(std::move(settings)),
      warn_(std::move(warn)),
      credentials_(settings_.certFile, settings_.keyFile, warn_) {}

std::string TlsContext::Check() {
  if (auto why = credentials_.Load(); !why.empty()) return why;
  if (auto warning = credentials_.KeyWarning(); !warning.empty() && warn_) {
    warn_(warning);
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) return OpenSslError("OpenSSL makes no TLS context");
  const std::string why = Configure(ctx);
  SSL_CTX_free(ctx);
  return why;
}

std::string TlsContext::Configure(void* sslCtx) {
  auto* ctx = static_cast<SSL_CTX*>(sslCtx);
  // The options are ours alone: civetweb sets OpenSSL 1.1's option bits,
  // which in OpenSSL 3 mean other things (one of them empties the list of
  // CAs a client certificate is asked from, which Go's TLS, Prometheus's,
  // refuses). OpenSSL's defaults, no renegotiation; versions set below.
  SSL_CTX_clear_options(ctx, SSL_CTX_get_options(ctx));
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION |
                               SSL_OP_ENABLE_MIDDLEBOX_COMPAT |
                               SSL_OP_NO_RENEGOTIATION);
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION + settings_.minVersion) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION + settings_.maxVersion) != 1) {
    return "min_version, max_version: " +
           OpenSslError("OpenSSL refuses these versions");
  }
  if (!settings_.cipherSuites.empty()) {
    std::string list;
    if (auto why = CipherList(settings_.cipherSuites, list); !why.empty()) {
      return why;
    }
    if (SSL_CTX_set_cipher_list(ctx, list.c_str()) != 1) {
      return "cipher_suites: " + OpenSslError("OpenSSL refuses them");
    }
  }
  if (!settings_.curves.empty()) {
    std::string list;
    for (const std::string& curve : settings_.curves) {
      std::string name;
      if (!CurveName(curve, name)) {
        return "curve_preferences: \"" + curve +
               "\": not CurveP256, CurveP384, CurveP521 or X25519";
      }
      list += (list.empty() ? "" : ":") + name;
    }
    if (SSL_CTX_set1_groups_list(ctx, list.c_str()) != 1) {
      return "curve_preferences: " + OpenSslError("OpenSSL refuses them");
    }
  }
  if (settings_.preferServerCipherSuites) {
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE);
  } else {
    SSL_CTX_clear_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE);
  }

  if (!settings_.clientCaFile.empty()) {
    const std::string& ca = settings_.clientCaFile;
    if (!std::ifstream(ca)) {
      return "client_ca_file " + ca + ": cannot read it";
    }
    STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(ca.c_str());
    if (names == nullptr ||
        SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) != 1) {
      if (names != nullptr) sk_X509_NAME_pop_free(names, X509_NAME_free);
      ERR_clear_error();
      return "client_ca_file " + ca + ": no PEM certificate in it";
    }
    SSL_CTX_set_client_CA_list(ctx, names);
  }
  switch (settings_.clientAuth) {
    case ClientAuth::None:
      SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
      break;
    case ClientAuth::Request:
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &AnyCertificate);
      break;
    case ClientAuth::RequireAny:
      SSL_CTX_set_verify(
          ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
          &AnyCertificate);
      break;
    case ClientAuth::VerifyIfGiven:
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
      break;
    case ClientAuth::RequireAndVerify:
      SSL_CTX_set_verify(
          ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
      break;
  }
  // Sessions resumed under verification need a context of their own.
  static const unsigned char kSession[] = "standora-probe";
  SSL_CTX_set_session_id_context(ctx, kSession, sizeof kSession - 1);

  if (!credentials_.Use(ctx)) {
    return "cert_file " + settings_.certFile + ": " +
           OpenSslError("OpenSSL refuses the certificate");
  }
  // Each handshake takes the certificate as it is on disk then.
  SSL_CTX_set_cert_cb(ctx, &TlsContext::OnHandshake, this);
  return {};
}

int TlsContext::OnHandshake(SSL* ssl, void* self) {
  return static_cast<TlsContext*>(self)->credentials_.Use(ssl) ? 1 : 0;
}

}  // namespace probe
