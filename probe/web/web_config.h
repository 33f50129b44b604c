// The web address's configuration file, in the format Prometheus exporters
// share (node_exporter's --web.config.file): `tls_server_config` (the
// certificate and key, client certificates, TLS versions, cipher suites
// and curves) and `basic_auth_users`, each user with a bcrypt hash of its
// password. YAML read by yaml-cpp; every key checked, so that a file the
// probe does not understand whole stops it before it serves anything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace probe {

// Which client certificates a TLS server asks for, by the exporters'
// names: NoClientCert, RequestClientCert, RequireAnyClientCert,
// VerifyClientCertIfGiven, RequireAndVerifyClientCert.
enum class ClientAuth { None, Request, RequireAny, VerifyIfGiven, RequireAndVerify };

struct TlsSettings {
  // Paths as the file gives them, relative ones taken from the file's
  // directory.
  std::string certFile;  // PEM: the certificate, then its chain
  std::string keyFile;   // PEM: its private key
  std::string clientCaFile;
  ClientAuth clientAuth = ClientAuth::None;
  // TLS 1.x as x: 0 to 3.
  int minVersion = 2;
  int maxVersion = 3;
  // IANA names ("TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"): TLS 1.2's suites,
  // in order; none: OpenSSL's own choice.
  std::vector<std::string> cipherSuites;
  // Go's names (CurveP256, CurveP384, CurveP521, X25519), in order.
  std::vector<std::string> curves;
  bool preferServerCipherSuites = true;
};

struct WebConfig {
  std::optional<TlsSettings> tls;
  // User name to bcrypt hash ($2a$, $2b$ or $2y$); none: no password asked.
  std::map<std::string, std::string> users;
};

// Reads the file at `path` into `config`. Returns "" when it is whole, else
// one line of what is wrong: "PATH: not YAML: …", "PATH: unknown key
// \"…\"", "PATH: basic_auth_users: \"alice\": not a bcrypt hash",
// "PATH: tls_server_config: cert_file: missing", ...
std::string ReadWebConfig(const std::string& path, WebConfig& config);

}  // namespace probe
