#include "json_lines.h"

#include <nlohmann/json.hpp>

#include "time_text.h"

namespace probe {
namespace {

using nlohmann::json;
using standora::EventKind;
using standora::ToText;

// Each byte as the code point of its own number, in UTF-8.
std::string BytesAsLatin1(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

json Head(const char* type, std::int64_t epochMs, std::string_view interface,
          int version, standora::Family family, int group) {
  return json{{"type", type},
              {"time", Rfc3339Utc(epochMs)},
              {"interface", interface},
              {"version", version},
              {"family", standora::FamilyName(family)},
              {"group", group}};
}

json Auth(const standora::Authentication& a) {
  json o{{"kind", standora::AuthKindName(a.kind)}};
  if (a.kind == standora::AuthKind::Text) o["text"] = BytesAsLatin1(a.text);
  if (a.kind == standora::AuthKind::Md5) o["key_id"] = a.keyId;
  return o;
}

json OrNull(const std::string& text) {
  return text.empty() ? json(nullptr) : json(text);
}

}  // namespace

void JsonLines::Hello(std::int64_t epochMs, std::string_view interface,
                      const standora::IpAddress& source,
                      const standora::HelloRecord& h) {
  json o =
      Head("hello", epochMs, interface, h.version, h.virtualIp.family, h.group);
  o["source"] = ToText(source);
  o["state"] = standora::StateName(h.state);
  o["opcode"] = standora::OpCodeName(h.opcode);
  o["priority"] = h.priority;
  o["hello_ms"] = h.helloMs;
  o["hold_ms"] = h.holdMs;
  o["virtual_ip"] = ToText(h.virtualIp);
  o["auth"] = Auth(h.auth);
  if (h.hasIdentifier) o["identifier"] = standora::IdentifierText(h.identifier);
  out_ << o.dump() << '\n';
}

void JsonLines::Event(std::int64_t epochMs, const standora::Event& e) {
  json o;
  if (e.kind == EventKind::InterfaceUp || e.kind == EventKind::InterfaceDown) {
    o = json{{"type", "event"},
             {"time", Rfc3339Utc(epochMs)},
             {"interface", e.key.interface},
             {"version", nullptr},
             {"family", nullptr},
             {"group", nullptr}};
  } else {
    o = Head("event", epochMs, e.key.interface, e.key.version, e.key.family,
             e.key.group);
  }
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
      break;
    case EventKind::InterfaceUp:
    case EventKind::InterfaceDown:
      break;
  }
  out_ << o.dump() << '\n';
}

void JsonLines::Group(std::int64_t epochMs, const standora::StandbyGroup& g,
                      std::int64_t) {
  json o = Head("group", epochMs, g.key.interface, g.key.version, g.key.family,
                g.key.group);
  o["virtual_ip"] = g.hasVirtualIp ? json(ToText(g.virtualIp)) : json(nullptr);
  const standora::Router* active = g.Active();
  const standora::Router* standby = g.Standby();
  o["active"] = active ? json(ToText(active->id.source)) : json(nullptr);
  o["standby"] = standby ? json(ToText(standby->id.source)) : json(nullptr);
  json routers = json::array();
  for (const standora::Router& r : g.routers) {
    routers.push_back({{"source", ToText(r.id.source)},
                       {"state", standora::StateName(r.state)},
                       {"priority", r.priority},
                       {"hellos", r.hellos},
                       {"hellos_missed", r.hellosMissed}});
  }
  o["routers"] = routers;
  json problems = json::array();
  for (int i = 0; i < standora::kProblemKinds; ++i) {
    const auto p = static_cast<standora::Problem>(i);
    if (g.problems & standora::Bit(p)) problems.push_back(ProblemName(p));
  }
  o["problems"] = problems;
  out_ << o.dump() << '\n';
}

}  // namespace probe
