// The web address's configuration file, in the format Prometheus exporters
// share (node_exporter's --web.config.file): `basic_auth_users`, each user
// with a bcrypt hash of its password. YAML read by yaml-cpp; every key
// checked, so that a file the probe does not understand whole stops it
// before it serves anything.
#pragma once

#include <map>
#include <string>

namespace probe {

struct WebConfig {
  // User name to bcrypt hash ($2a$, $2b$ or $2y$); none: no password asked.
  std::map<std::string, std::string> users;
};

// Reads the file at `path` into `config`. Returns "" when it is whole, else
// one line of what is wrong: "PATH: not YAML: …", "PATH: unknown key
// \"…\"", "PATH: basic_auth_users: \"alice\": not a bcrypt hash", ...
std::string ReadWebConfig(const std::string& path, WebConfig& config);

}  // namespace probe
