#include "web_config.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <sstream>

#include "basic_auth.h"

namespace probe {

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
      return path + ": tls_server_config: TLS is not served by this version "
                    "yet; leave it out, or put the probe behind a TLS proxy";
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
