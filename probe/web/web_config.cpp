#include "web_config.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <sstream>

#include "basic_auth.h"

namespace probe {
namespace {

// A path from the file, relative ones taken from the file's directory.
std::string FromDirectoryOf(const std::string& config, const std::string& p) {
  const auto slash = config.rfind('/');
  if (p.empty() || p.front() == '/' || slash == std::string::npos) return p;
  return config.substr(0, slash + 1) + p;
}

bool Scalar(const YAML::Node& node, std::string& out) {
  if (!node.IsScalar()) return false;
  out = node.as<std::string>();
  return true;
}

bool ScalarList(const YAML::Node& node, std::vector<std::string>& out) {
  if (node.IsNull()) return true;
  if (!node.IsSequence()) return false;
  for (const auto& item : node) {
    std::string value;
    if (!Scalar(item, value) || value.empty()) return false;
    out.push_back(value);
  }
  return true;
}

// "TLS10" to "TLS13" as 0 to 3; -1 otherwise.
int TlsVersion(const std::string& name) {
  for (int v = 0; v <= 3; ++v) {
    if (name == "TLS1" + std::to_string(v)) return v;
  }
  return -1;
}

bool ClientAuthNamed(const std::string& name, ClientAuth& out) {
  static const std::map<std::string, ClientAuth> kNames = {
      {"", ClientAuth::None},
      {"NoClientCert", ClientAuth::None},
      {"RequestClientCert", ClientAuth::Request},
      {"RequireAnyClientCert", ClientAuth::RequireAny},
      // The exporters' older name of the same.
      {"RequireClientCert", ClientAuth::RequireAny},
      {"VerifyClientCertIfGiven", ClientAuth::VerifyIfGiven},
      {"RequireAndVerifyClientCert", ClientAuth::RequireAndVerify},
  };
  const auto it = kNames.find(name);
  if (it == kNames.end()) return false;
  out = it->second;
  return true;
}

// The `tls_server_config` map: "" or what is wrong, after "PATH: ".
std::string ReadTls(const std::string& path, const YAML::Node& node,
                    TlsSettings& tls) {
  const std::string in = "tls_server_config: ";
  if (!node.IsMap()) return in + "not a map of settings";
  bool clientAuthGiven = false;
  for (const auto& entry : node) {
    const std::string key = entry.first.as<std::string>("");
    const YAML::Node& value = entry.second;
    std::string text;
    if (key == "cert_file" || key == "key_file" || key == "client_ca_file") {
      if (!Scalar(value, text)) return in + key + ": not a file name";
      text = FromDirectoryOf(path, text);
      (key == "cert_file"  ? tls.certFile
       : key == "key_file" ? tls.keyFile
                           : tls.clientCaFile) = text;
    } else if (key == "client_auth_type") {
      if (!Scalar(value, text) || !ClientAuthNamed(text, tls.clientAuth)) {
        return in + key + ": \"" + text +
               "\": not NoClientCert, RequestClientCert, "
               "RequireAnyClientCert, VerifyClientCertIfGiven or "
               "RequireAndVerifyClientCert";
      }
      clientAuthGiven = !text.empty();
    } else if (key == "min_version" || key == "max_version") {
      const int v = Scalar(value, text) ? TlsVersion(text) : -1;
      if (v < 0) {
        return in + key + ": \"" + text + "\": not TLS10, TLS11, TLS12 or TLS13";
      }
      (key == "min_version" ? tls.minVersion : tls.maxVersion) = v;
    } else if (key == "cipher_suites") {
      if (!ScalarList(value, tls.cipherSuites)) {
        return in + key + ": not a list of cipher suites";
      }
    } else if (key == "curve_preferences") {
      if (!ScalarList(value, tls.curves)) return in + key + ": not a list of curves";
    } else if (key == "prefer_server_cipher_suites") {
      if (!value.IsScalar() || !YAML::convert<bool>::decode(
                                   value, tls.preferServerCipherSuites)) {
        return in + key + ": not true or false";
      }
    } else if (key == "cert" || key == "key" || key == "client_ca" ||
               key == "client_allowed_sans") {
      return in + key + ": not supported (give cert_file, key_file and "
                        "client_ca_file)";
    } else {
      return in + "unknown key \"" + key + "\"";
    }
  }
  if (tls.certFile.empty()) return in + "cert_file: missing";
  if (tls.keyFile.empty()) return in + "key_file: missing";
  if (tls.minVersion > tls.maxVersion) {
    return in + "min_version: above max_version";
  }
  const bool verifies = tls.clientAuth == ClientAuth::VerifyIfGiven ||
                        tls.clientAuth == ClientAuth::RequireAndVerify;
  if (verifies && tls.clientCaFile.empty()) {
    return in + "client_ca_file: missing (client certificates are verified "
                "against it)";
  }
  if (!tls.clientCaFile.empty() && !verifies) {
    // The exporters' rule: a CA is given for a reason; without a client
    // auth type it means verifying.
    if (clientAuthGiven) {
      return in + "client_ca_file: given, but client_auth_type does not "
                  "verify client certificates";
    }
    tls.clientAuth = ClientAuth::RequireAndVerify;
  }
  return {};
}

}  // namespace

std::string ReadWebConfig(const std::string& path, WebConfig& config) {
  std::ifstream in(path);
  if (!in) return path + ": cannot open it";
  std::stringstream text;
  text << in.rdbuf();
  YAML::Node root;
  try {
    root = YAML::Load(text.str());
  } catch (const YAML::Exception& e) {
    return path + ": not YAML: " + e.msg + " (line " +
           std::to_string(e.mark.line + 1) + ")";
  }
  // An empty file configures nothing.
  if (root.IsNull()) return {};
  if (!root.IsMap()) return path + ": not a map of settings";
  for (const auto& entry : root) {
    const std::string key = entry.first.as<std::string>("");
    if (key == "tls_server_config") {
      if (entry.second.IsNull()) continue;
      TlsSettings tls;
      const std::string why = ReadTls(path, entry.second, tls);
      if (!why.empty()) return path + ": " + why;
      config.tls = tls;
      continue;
    }
    if (key == "http_server_config") {
      return path + ": http_server_config: not supported (the probe sets "
                    "its own headers)";
    }
    if (key != "basic_auth_users") {
      return path + ": unknown key \"" + key + "\"";
    }
    const YAML::Node& users = entry.second;
    if (users.IsNull()) continue;
    if (!users.IsMap()) {
      return path + ": basic_auth_users: not a map of users to bcrypt hashes";
    }
    for (const auto& user : users) {
      const std::string name = user.first.as<std::string>("");
      if (name.empty() || name.find(':') != std::string::npos) {
        return path + ": basic_auth_users: \"" + name +
               "\": not a user name (empty, or with a colon)";
      }
      const std::string hash =
          user.second.IsScalar() ? user.second.as<std::string>("") : "";
      if (!IsBcryptHash(hash)) {
        return path + ": basic_auth_users: \"" + name +
               "\": not a bcrypt hash ($2a$, $2b$ or $2y$)";
      }
      config.users[name] = hash;
    }
  }
  return {};
}

}  // namespace probe
