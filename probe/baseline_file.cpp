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
  using standora::Protocol;
  const json protocol = o.value("protocol", json("hsrp"));
  if (protocol == "hsrp") {
    g.key.protocol = Protocol::Hsrp;
  } else if (protocol == "vrrp") {
    g.key.protocol = Protocol::Vrrp;
  } else if (protocol == "carp") {
    g.key.protocol = Protocol::Carp;
  } else {
    return "\"protocol\" is not \"hsrp\", \"vrrp\" or \"carp\"";
  }
  // The versions each protocol has, the lowest first.
  const int low = g.key.protocol == Protocol::Hsrp ? 1 : 2;
  const int high = g.key.protocol == Protocol::Carp ? 2 : low + 1;
  const json& version = o["version"];
  if (!version.is_number_integer() || version.get<int>() < low ||
      version.get<int>() > high) {
    return low == high ? "\"version\" is not 2"
                       : "\"version\" is not " + std::to_string(low) +
                             " or " + std::to_string(high);
  }
  g.key.version = static_cast<std::uint8_t>(version.get<int>());
  // HSRP version 1 and VRRP version 2 are IPv4 only.
  const bool v4Only = g.key.version == low && g.key.protocol != Protocol::Carp;
  const json& family = o["family"];
  if (family == "ipv4") {
    g.key.family = standora::Family::Ipv4;
  } else if (family == "ipv6" && !v4Only) {
    g.key.family = standora::Family::Ipv6;
  } else {
    return "\"family\" is not \"ipv4\" (or \"ipv6\" in version " +
           std::to_string(low + 1) + ")";
  }
  const json& group = o["group"];
  const int least = g.key.protocol == Protocol::Hsrp ? 0 : 1;
  const int most =
      g.key.protocol != Protocol::Hsrp || g.key.version == 1 ? 255 : 4095;
  if (!group.is_number_integer() || group.get<long long>() < least ||
      group.get<long long>() > most) {
    return "\"group\" is not a number from " + std::to_string(least) +
           " to " + std::to_string(most);
  }
  g.key.group = static_cast<std::uint16_t>(group.get<int>());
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
  return "";
}

}  // namespace

std::string ReadBaseline(const std::string& path,
                         std::vector<ExpectedGroup>& groups) {
  std::ifstream in(path);
  if (!in) return path + ": cannot open it: " + std::strerror(errno);
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json o = json::parse(line, nullptr, false);
    if (o.is_discarded()) return where + "not JSON";
    if (!o.is_object()) return where + "not a JSON object";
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
