#include "baseline_file.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

namespace probe {
namespace {

using nlohmann::json;

bool Address(const json& v, standora::Family family, standora::IpAddress& out) {
  if (!v.is_string()) return false;
  const std::string text = v.get<std::string>();
  std::uint8_t bytes[16] = {};
  const bool v6 = family == standora::Family::Ipv6;
  if (inet_pton(v6 ? AF_INET6 : AF_INET, text.c_str(), bytes) != 1) {
    return false;
  }
  out = v6 ? standora::IpAddress::V6(bytes) : standora::IpAddress::V4(bytes);
  return true;
}

// The group in `o`, or what it lacks.
std::string Group(const json& o, ExpectedGroup& g) {
  const auto need = [&](const char* key) { return o.contains(key); };
  for (const char* key :
       {"interface", "version", "family", "group", "active", "routers"}) {
    if (!need(key)) return std::string("a group line needs \"") + key + "\"";
  }
  if (!o["interface"].is_string() || o["interface"].get<std::string>().empty()) {
    return "\"interface\" is not a name";
  }
  g.key.interface = o["interface"].get<std::string>();
  // A line without a protocol is HSRP's, as baselines were first written.
  // The versions each protocol has, the first with IPv6 (0: every one
  // has it), and its group numbers.
  struct Kind {
    const char* name;
    standora::Protocol protocol;
    int low, high, ipv6From;
    long least, most;
  };
  using standora::Protocol;
  static constexpr Kind kKinds[] = {
      {"hsrp", Protocol::Hsrp, 1, 2, 2, 0, 4095},
      {"vrrp", Protocol::Vrrp, 2, 3, 3, 1, 255},
      {"carp", Protocol::Carp, 2, 2, 0, 1, 255},
      {"glbp", Protocol::Glbp, 1, 1, 0, 0, 65535},
  };
  const json protocol = o.value("protocol", json("hsrp"));
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    if (protocol == k.name) kind = &k;
  }
  if (kind == nullptr) {
    return "\"protocol\" is not \"hsrp\", \"vrrp\", \"carp\" or \"glbp\"";
  }
  g.key.protocol = kind->protocol;
  const int low = kind->low, high = kind->high;
  const json& version = o["version"];
  if (!version.is_number_integer() || version.get<int>() < low ||
      version.get<int>() > high) {
    return low == high ? "\"version\" is not " + std::to_string(low)
                       : "\"version\" is not " + std::to_string(low) +
                             " or " + std::to_string(high);
  }
  g.key.version = static_cast<std::uint8_t>(version.get<int>());
  const bool v4Only = g.key.version < kind->ipv6From;
  const json& family = o["family"];
  if (family == "ipv4") {
    g.key.family = standora::Family::Ipv4;
  } else if (family == "ipv6" && !v4Only) {
    g.key.family = standora::Family::Ipv6;
  } else {
    return "\"family\" is not \"ipv4\" (or \"ipv6\" in version " +
           std::to_string(kind->ipv6From) + ")";
  }
  const json& group = o["group"];
  const long least = kind->least;
  // HSRP version 1 numbers its groups in a byte.
  const long most = g.key.protocol == Protocol::Hsrp && g.key.version == 1
                        ? 255
                        : kind->most;
  if (!group.is_number_integer() || group.get<long long>() < least ||
      group.get<long long>() > most) {
    return "\"group\" is not a number from " + std::to_string(least) +
           " to " + std::to_string(most);
  }
  g.key.group = static_cast<std::uint16_t>(group.get<long>());
  standora::Expectation& x = g.expectation;
  if (!o["active"].is_null()) {
    if (!Address(o["active"], g.key.family, x.active)) {
      return "\"active\" is not an address of the group's family, nor null";
    }
    x.hasActive = true;
  }
  if (!o["routers"].is_array()) return "\"routers\" is not a list";
  for (const json& r : o["routers"]) {
    standora::IpAddress source;
    if (!r.is_object() || !r.contains("source") ||
        !Address(r["source"], g.key.family, source)) {
      return "a router in \"routers\" has no \"source\" address of the "
             "group's family";
    }
    x.routers.push_back(source);
  }
  // GLBP: the router expected to forward each forwarder listed.
  if (o.contains("forwarders") && g.key.protocol == Protocol::Glbp) {
    if (!o["forwarders"].is_array()) return "\"forwarders\" is not a list";
    for (const json& f : o["forwarders"]) {
      standora::ExpectedForwarder e;
      if (!f.is_object() || !f.contains("forwarder") ||
          !f["forwarder"].is_number_integer() || f["forwarder"] < 0 ||
          f["forwarder"] > 255) {
        return "a forwarder in \"forwarders\" has no \"forwarder\" number "
               "from 0 to 255";
      }
      e.number = f["forwarder"].get<std::uint8_t>();
      const json active = f.value("active", json(nullptr));
      if (!active.is_null()) {
        if (!Address(active, g.key.family, e.active)) {
          return "\"active\" of forwarder " + std::to_string(e.number) +
                 " is not an address of the group's family, nor null";
        }
        e.hasActive = true;
      }
      x.forwarders.push_back(e);
    }
  }
  return "";
}

// The default routers in `o`, or what is wrong with them.
std::string Routers(const json& o, ExpectedRouters& r) {
  if (!o.contains("interface") || !o["interface"].is_string() ||
      o["interface"].get<std::string>().empty()) {
    return "a default-routers line needs an \"interface\" name";
  }
  r.interface = o["interface"].get<std::string>();
  if (!o.contains("routers") || !o["routers"].is_array()) {
    return "\"routers\" is not a list";
  }
  for (const json& each : o["routers"]) {
    standora::IpAddress source;
    if (!each.is_object() || !each.contains("source") ||
        !Address(each["source"], standora::Family::Ipv6, source)) {
      return "a default router has no IPv6 \"source\" address";
    }
    r.sources.push_back(source);
  }
  return "";
}

}  // namespace

std::string ReadBaseline(const std::string& path,
                         std::vector<ExpectedGroup>& groups,
                         std::vector<ExpectedRouters>* routers) {
  std::ifstream in(path);
  if (!in) return path + ": cannot open it: " + std::strerror(errno);
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json o = json::parse(line, nullptr, false);
    if (o.is_discarded()) return where + "not JSON";
    if (!o.is_object()) return where + "not a JSON object";
    if (o.contains("type") && o["type"] == "default-routers" &&
        routers != nullptr) {
      ExpectedRouters r;
      const std::string why = Routers(o, r);
      if (!why.empty()) return where + why;
      routers->push_back(std::move(r));
      continue;
    }
    if (!o.contains("type") || o["type"] != "group") continue;
    ExpectedGroup g;
    const std::string why = Group(o, g);
    if (!why.empty()) return where + why;
    groups.push_back(std::move(g));
  }
  if (in.bad()) return path + ": cannot read it: " + std::strerror(errno);
  return "";
}

}  // namespace probe
