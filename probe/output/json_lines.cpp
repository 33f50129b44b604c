#include "json_lines.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "json_text.h"
#include "time_text.h"

namespace probe {
namespace {

using nlohmann::json;
using standora::EventKind;
using standora::ToText;

// An interface's name as valid UTF-8 whatever bytes it has.
std::string InterfaceText(std::string_view interface) {
  std::string text;
  AppendUtf8(text, interface);
  return text;
}

json Head(const char* type, std::int64_t epochMs, std::string_view interface,
          const standora::GroupKey& key) {
  return json{{"type", type},
              {"time", Rfc3339Utc(epochMs)},
              {"interface", InterfaceText(interface)},
              {"protocol", standora::ProtocolName(key.protocol)},
              {"version", key.version},
              {"family", standora::FamilyName(key.family)},
              {"group", key.group}};
}

// A VRRP interval in whole milliseconds; CARP's base and skew (1/256 s
// steps) exactly, a fraction where it has one.
void AppendIntervalMs(std::string& o, const standora::HelloRecord& h) {
  if (h.protocol != standora::Protocol::Carp || h.skew * 1000u % 256u == 0) {
    AppendNumber(o, h.helloMs);
    return;
  }
  const double ms = (h.helloMs / 1000u) * 1000.0 + h.skew * 1000.0 / 256.0;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, ms).ptr;
  o.append(text, static_cast<std::size_t>(end - text));
}

json Addresses(const standora::IpAddress& first,
               const std::vector<standora::IpAddress>& more) {
  json list = json::array({ToText(first)});
  for (const standora::IpAddress& a : more) list.push_back(ToText(a));
  return list;
}

// Authentication as a hello line has it: the text byte for byte, each
// byte the character of the same number.
json AuthObject(const standora::Authentication& a) {
  json o{{"kind", standora::AuthKindName(a.kind)}};
  if (a.kind == standora::AuthKind::Md5) o["key_id"] = a.keyId;
  if (a.kind == standora::AuthKind::Text) {
    std::string text;
    AppendLatin1(text, a.text);
    o["text"] = text;
  }
  return o;
}

// A group's forwarders: the router that forwards each (null: none), and
// its virtual MAC, weight and priority as that router reports them (with
// none, as the first router that reports the forwarder does); the routers
// that listen for it, and how often it moved.
json Forwarders(const standora::StandbyGroup& g) {
  json list = json::array();
  for (const standora::Forwarder& f : g.forwarders) {
    const standora::Router* owner = g.ForwarderOwner(f);
    json listeners = json::array();
    for (const standora::Router& r : g.routers) {
      if (r.ListensFor(f.number)) {
        listeners.push_back(ToText(r.id.source));
      }
    }
    json o{{"forwarder", f.number},
           {"active", owner ? json(ToText(owner->id.source)) : json(nullptr)},
           {"listeners", listeners},
           {"moves", f.moves}};
    if (const standora::HeldForwarder* facts = g.ForwarderFacts(f)) {
      o["virtual_mac"] = standora::IdentifierText(facts->report.mac);
      o["weight"] = facts->report.weight;
      o["priority"] = facts->report.priority;
    }
    list.push_back(o);
  }
  return list;
}

json OrNull(const std::string& text) {
  return text.empty() ? json(nullptr) : json(text);
}

json MacOrNull(bool has, const standora::Identifier& mac) {
  return has ? json(standora::IdentifierText(mac)) : json(nullptr);
}

// "2001:db8::/64" each.
json Prefixes(const std::vector<standora::AdvertisedPrefix>& prefixes) {
  json list = json::array();
  for (const standora::AdvertisedPrefix& p : prefixes) {
    list.push_back(ToText(p.prefix) + "/" + std::to_string(p.length));
  }
  return list;
}

// For each virtual address, the MACs heard claiming it, newest first.
json AnsweredBy(const standora::StandbyGroup& g) {
  json o = json::object();
  if (!g.hasVirtualIp) return o;
  auto add = [&](const standora::IpAddress& a) {
    json macs = json::array();
    if (const standora::AddressAnswers* heard = g.hosts.Of(a)) {
      for (const standora::AnsweringMac& m : heard->macs) {
        macs.push_back(standora::IdentifierText(m.mac));
      }
    }
    o[ToText(a)] = macs;
  };
  add(g.virtualIp);
  for (const standora::IpAddress& a : g.moreVirtualIps) add(a);
  return o;
}

// The head of an event of an interface rather than a group.
json InterfaceHead(std::int64_t epochMs, std::string_view interface) {
  return json{{"type", "event"},
              {"time", Rfc3339Utc(epochMs)},
              {"interface", InterfaceText(interface)},
              {"protocol", nullptr},
              {"version", nullptr},
              {"family", nullptr},
              {"group", nullptr}};
}

}  // namespace

// A hello line is the one written for every datagram: built straight into
// a buffer that keeps its room, with the keys in the order the other lines
// have them (sorted), and written in one piece.
void JsonLines::Hello(std::int64_t epochMs, std::string_view interface,
                      const standora::IpAddress& source,
                      const standora::HelloRecord& h) {
  const bool carp = h.protocol == standora::Protocol::Carp;
  const bool glbp = h.protocol == standora::Protocol::Glbp;
  const bool holdSent = !standora::OnlyMasterSpeaks(h.protocol);
  // GLBP's message of forwarders alone sent no gateway fields: null.
  const bool gateway = !h.forwardersOnly;
  auto number = [&](std::string& out, std::uint32_t n) {
    if (gateway) {
      AppendNumber(out, n);
    } else {
      out += "null";
    }
  };
  std::string& o = line_;
  o.clear();
  o += "{\"auth\":{";
  if (h.auth.kind == standora::AuthKind::Md5) {
    o += "\"key_id\":";
    AppendNumber(o, h.auth.keyId);
    o += ',';
  }
  o += "\"kind\":";
  AppendJsonString(o, standora::AuthKindName(h.auth.kind));
  if (h.auth.kind == standora::AuthKind::Text) {
    o += ",\"text\":";
    AppendLatin1String(o, h.auth.text);
  }
  o += '}';
  if (carp) {
    o += ",\"demotion\":";
    AppendNumber(o, h.demotion);
  }
  o += ",\"family\":";
  AppendJsonString(o, standora::FamilyName(h.virtualIp.family));
  if (glbp) {
    o += ",\"forwarder_timeout_s\":";
    number(o, h.forwarderTimeoutS);
    o += ",\"forwarders\":[";
    for (std::size_t i = 0; i < h.forwarders.size(); ++i) {
      const standora::ForwarderReport& f = h.forwarders[i];
      o += i == 0 ? "{\"forwarder\":" : ",{\"forwarder\":";
      AppendNumber(o, f.number);
      o += ",\"priority\":";
      AppendNumber(o, f.priority);
      o += ",\"state\":";
      AppendJsonString(o, standora::ForwarderStateText(f.state));
      o += ",\"virtual_mac\":\"";
      standora::AppendIdentifierText(o, f.mac);
      o += "\",\"weight\":";
      AppendNumber(o, f.weight);
      o += '}';
    }
    o += ']';
  }
  o += ",\"group\":";
  AppendNumber(o, h.group);
  if (holdSent) {
    o += ",\"hello_ms\":";
    number(o, h.helloMs);
  }
  o += ",\"hold_ms\":";
  number(o, h.holdMs);
  if (h.hasIdentifier) {
    o += ",\"identifier\":\"";
    standora::AppendIdentifierText(o, h.identifier);
    o += '"';
  }
  o += ",\"interface\":";
  AppendJsonString(o, interface);
  if (!holdSent) {
    // CARP's interval is its base and 1/256 s steps of skew: whole
    // milliseconds, or a fraction written exactly.
    o += ",\"interval_ms\":";
    AppendIntervalMs(o, h);
  }
  o += ",\"opcode\":";
  if (gateway) {
    AppendJsonString(o, standora::OpCodeName(h.opcode));
  } else {
    o += "null";
  }
  o += ",\"priority\":";
  number(o, h.priority);
  o += ",\"protocol\":";
  AppendJsonString(o, standora::ProtocolName(h.protocol));
  if (glbp) {
    o += ",\"redirect_s\":";
    number(o, h.redirectS);
  }
  if (carp) {
    o += ",\"skew\":";
    AppendNumber(o, h.skew);
  }
  o += ",\"source\":\"";
  standora::AppendText(o, source);
  o += "\",\"state\":";
  // RoleText's words, without making a string for the usual state.
  if (!gateway) {
    o += "null";
  } else if (h.stateCode != 0) {
    AppendJsonString(
        o, standora::RoleText(h.protocol, h.state, h.opcode, h.stateCode));
  } else {
    AppendJsonString(o, standora::RoleName(h.protocol, h.state, h.opcode));
  }
  o += ",\"time\":\"";
  AppendRfc3339Utc(o, epochMs);
  o += "\",\"type\":\"hello\",\"version\":";
  AppendNumber(o, h.version);
  if (carp || !gateway) {
    o += ",\"virtual_ip\":null";  // CARP names no address
  } else {
    o += ",\"virtual_ip\":\"";
    standora::AppendText(o, h.virtualIp);
    o += '"';
  }
  if (!holdSent) {
    o += ",\"virtual_ips\":[";
    if (!carp) {
      o += '"';
      standora::AppendText(o, h.virtualIp);
      o += '"';
      for (const standora::IpAddress& a : h.moreVirtualIps) {
        o += ",\"";
        standora::AppendText(o, a);
        o += '"';
      }
    }
    o += ']';
  }
  o += "}\n";
  out_.write(o.data(), static_cast<std::streamsize>(o.size()));
}

void JsonLines::Event(std::int64_t epochMs, const standora::Event& e) {
  json o = standora::IsOfInterface(e)
               ? InterfaceHead(epochMs, e.key.interface)
               : Head("event", epochMs, e.key.interface, e.key);
  o["event"] = standora::EventName(e.kind);
  switch (e.kind) {
    case EventKind::RouterAppeared:
      o["source"] = ToText(e.source);
      o["to"] = e.to;
      break;
    case EventKind::StateChanged:
    case EventKind::RouterSilent:
      o["source"] = ToText(e.source);
      o["from"] = e.from;
      if (e.kind == EventKind::StateChanged) o["to"] = e.to;
      break;
    case EventKind::ActiveChanged:
      o["from"] = OrNull(e.from);
      o["to"] = OrNull(e.to);
      o["how"] = e.how == standora::How::Unknown
                     ? json(nullptr)
                     : json(standora::HowName(e.how));
      o["gap_ms"] = e.hasGap ? json(e.gapMs) : json(nullptr);
      o["new_router"] = e.newRouter;
      break;
    case EventKind::ProblemRaised:
    case EventKind::ProblemCleared:
      o["problem"] = standora::ProblemName(e.problem);
      if (!e.detail.empty()) o["detail"] = e.detail;
      if (standora::IsInterfaceProblem(e.problem)) {
        o["source"] = ToText(e.source);
        o["mac"] = MacOrNull(e.hasMac, e.mac);
      }
      break;
    case EventKind::Announced:
      o["address"] = ToText(e.address);
      o["mac"] = MacOrNull(e.hasMac, e.mac);
      o["delay_ms"] = e.delayMs;
      break;
    case EventKind::DefaultRouterAppeared:
    case EventKind::DefaultRouterGone:
      o["source"] = ToText(e.source);
      o["mac"] = MacOrNull(e.hasMac, e.mac);
      if (e.kind == EventKind::DefaultRouterGone) o["reason"] = e.detail;
      break;
    case EventKind::ForwarderMoved:
      o["forwarder"] = e.forwarder;
      o["from"] = e.from;
      o["to"] = e.to;
      o["gap_ms"] = e.hasGap ? json(e.gapMs) : json(nullptr);
      break;
    case EventKind::InterfaceUp:
    case EventKind::InterfaceDown:
      break;
  }
  out_ << o.dump() << '\n';
}

void JsonLines::Group(std::int64_t epochMs, const standora::StandbyGroup& g,
                      std::int64_t nowUs) {
  json o = Head("group", epochMs, g.key.interface, g.key);
  o["virtual_ip"] = g.hasVirtualIp ? json(ToText(g.virtualIp)) : json(nullptr);
  o["virtual_ips"] = g.hasVirtualIp ? Addresses(g.virtualIp, g.moreVirtualIps)
                                    : json::array();
  const standora::Router* active = g.Active();
  const standora::Router* standby = g.Standby();
  o["active"] = active ? json(ToText(active->id.source)) : json(nullptr);
  o["standby"] = standby ? json(ToText(standby->id.source)) : json(nullptr);
  json routers = json::array();
  for (const standora::Router& r : g.routers) {
    routers.push_back({{"source", ToText(r.id.source)},
                       {"state", standora::RoleText(g.key.protocol, r.state,
                                                    r.lastOpcode, r.stateCode)},
                       {"priority", r.sentHello ? json(r.priority)
                                                : json(nullptr)},
                       {"auth", AuthObject(r.auth)},
                       {"hellos", r.hellos},
                       {"hellos_missed", r.hellosMissed}});
  }
  o["routers"] = routers;
  if (g.key.protocol == standora::Protocol::Glbp) {
    o["forwarders"] = Forwarders(g);
  }
  json problems = json::array();
  for (int i = 0; i < standora::kProblemKinds; ++i) {
    const auto p = static_cast<standora::Problem>(i);
    if (g.problems & standora::Bit(p)) problems.push_back(ProblemName(p));
  }
  o["problems"] = problems;
  // When the last failover was (by `epochMs` at `nowUs`) and its gap.
  // And when its announcement came after the change (null: none yet).
  o["last_failover"] =
      g.hasFailover
          ? json{{"time", Rfc3339Utc(epochMs - (nowUs - g.failoverUs) / 1000)},
                 {"gap_ms", g.failoverGapMs},
                 {"announced_ms", g.hosts.hasAnnouncedMs
                                      ? json(g.hosts.announcedMs)
                                      : json(nullptr)}}
          : json(nullptr);
  o["answered_by"] = AnsweredBy(g);
  out_ << o.dump() << '\n';
}

void JsonLines::RouterAdvert(std::int64_t epochMs, std::string_view interface,
                             const standora::RouterAdvert& a) {
  // No group and no version: an interface's, like its events.
  const json o{{"type", "hello"},
               {"protocol", "ra"},
               {"time", Rfc3339Utc(epochMs)},
               {"interface", InterfaceText(interface)},
               {"family", "ipv6"},
               {"version", nullptr},
               {"group", nullptr},
               {"source", ToText(a.source)},
               {"mac", MacOrNull(a.hasMac, a.mac)},
               {"lifetime_s", a.lifetimeS},
               {"preference", standora::PreferenceName(a.preference)},
               {"prefixes", Prefixes(a.prefixes)}};
  out_ << o.dump() << '\n';
}

void JsonLines::DefaultRouters(
    std::int64_t epochMs, const std::vector<standora::DefaultRouter>& routers,
    std::int64_t nowUs) {
  // One line per interface: the routers are sorted by it.
  for (std::size_t i = 0; i < routers.size();) {
    const std::string& interface = routers[i].interface;
    json list = json::array();
    for (; i < routers.size() && routers[i].interface == interface; ++i) {
      const standora::DefaultRouter& r = routers[i];
      const standora::RouterAdvert& a = r.advert;
      list.push_back(
          {{"source", ToText(a.source)},
           {"mac", MacOrNull(a.hasMac, a.mac)},
           {"lifetime_s", a.lifetimeS},
           {"preference", standora::PreferenceName(a.preference)},
           {"prefixes", Prefixes(a.prefixes)},
           {"group", r.hasGroup
                         ? json{{"protocol", standora::ProtocolName(
                                                 r.group.protocol)},
                                {"version", r.group.version},
                                {"group", r.group.group}}
                         : json(nullptr)},
           {"last_seen",
            Rfc3339Utc(epochMs - (nowUs - r.lastSeenUs) / 1000)}});
    }
    const json o{{"type", "default-routers"},
                 {"time", Rfc3339Utc(epochMs)},
                 {"interface", InterfaceText(interface)},
                 {"routers", list}};
    out_ << o.dump() << '\n';
  }
}

}  // namespace probe
