#include "text_lines.h"

#include "time_text.h"

namespace probe {
namespace {

using standora::EventKind;
using standora::ToText;

std::string AuthWords(const standora::Authentication& a) {
  switch (a.kind) {
    case standora::AuthKind::None:
      return "none";
    case standora::AuthKind::Text:
      return "text " + Quoted(a.text);
    case standora::AuthKind::Md5:
      return "md5 key " + std::to_string(a.keyId);
    case standora::AuthKind::Ah:
      return "ah";
  }
  return "";
}

std::string OrNone(const std::string& s) { return s.empty() ? "none" : s; }

}  // namespace

namespace {

std::string GroupName(std::string_view interface, standora::Protocol protocol,
                      int version, standora::Family family, int group) {
  const std::string family_ = standora::FamilyName(family);
  switch (protocol) {
    case standora::Protocol::Hsrp:
      break;
    case standora::Protocol::Vrrp:
      return std::string(interface) + " vrrp v" + std::to_string(version) +
             " " + family_ + " vrid " + std::to_string(group);
    case standora::Protocol::Carp:
      return std::string(interface) + " carp " + family_ + " vhid " +
             std::to_string(group);
    case standora::Protocol::Glbp:
      return std::string(interface) + " glbp " + family_ + " group " +
             std::to_string(group);
  }
  return std::string(interface) + " v" + std::to_string(version) + " " +
         family_ + " group " + std::to_string(group);
}

}  // namespace

std::string GroupName(std::string_view interface,
                      const standora::GroupKey& key) {
  return GroupName(interface, key.protocol, key.version, key.family,
                   key.group);
}

std::string GroupName(std::string_view interface,
                      const standora::HelloRecord& h) {
  return GroupName(interface, h.protocol, h.version, h.virtualIp.family,
                   h.group);
}

namespace {

std::string Addresses(const standora::IpAddress& first,
                      const std::vector<standora::IpAddress>& more) {
  std::string text = ToText(first);
  for (const standora::IpAddress& a : more) text += ", " + ToText(a);
  return text;
}

}  // namespace

std::string Quoted(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      out.push_back(static_cast<char>(b));
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out + "\"";
}

void TextLines::Hello(std::int64_t epochMs, std::string_view interface,
                      const standora::IpAddress& source,
                      const standora::HelloRecord& h) {
  out_ << Rfc3339Utc(epochMs) << ' ' << GroupName(interface, h) << ": ";
  if (standora::OnlyMasterSpeaks(h.protocol)) {
    // An advertisement: its sender is the master, or resigns.
    out_ << (h.opcode == standora::OpCode::Resign ? "resign" : "advertisement")
         << " from " << ToText(source) << " priority " << h.priority;
    if (h.protocol == standora::Protocol::Carp) {
      out_ << " skew " << int{h.skew} << " demotion " << int{h.demotion};
    }
    out_ << " interval " << h.helloMs << " ms";
    if (h.protocol == standora::Protocol::Vrrp) {
      out_ << " vip " << Addresses(h.virtualIp, h.moreVirtualIps);
    }
    out_ << " auth " << AuthWords(h.auth) << '\n';
    return;
  }
  out_ << (h.forwardersOnly ? "forwarders" : standora::OpCodeName(h.opcode))
       << " from " << ToText(source);
  if (h.hasIdentifier) {
    out_ << " (" << standora::IdentifierText(h.identifier) << ')';
  }
  if (h.forwardersOnly) {
    // GLBP's message of forwarders alone: no gateway fields were sent.
    out_ << " auth " << AuthWords(h.auth) << " forwarders";
  } else {
    out_ << ' '
         << standora::RoleText(h.protocol, h.state, h.opcode, h.stateCode)
         << " priority " << h.priority << " hello " << h.helloMs
         << " ms hold " << h.holdMs << " ms vip " << ToText(h.virtualIp)
         << " auth " << AuthWords(h.auth);
  }
  if (h.protocol == standora::Protocol::Glbp) {
    if (!h.forwardersOnly) {
      out_ << " redirect " << h.redirectS << " s timeout "
           << h.forwarderTimeoutS << " s forwarders";
    }
    if (h.forwarders.empty()) out_ << " none";
    for (std::size_t i = 0; i < h.forwarders.size(); ++i) {
      const standora::ForwarderReport& f = h.forwarders[i];
      out_ << (i == 0 ? " " : ", ") << int{f.number} << ' '
           << standora::ForwarderStateText(f.state) << ' '
           << standora::IdentifierText(f.mac) << " priority "
           << int{f.priority} << " weight " << int{f.weight};
    }
  }
  out_ << '\n';
}

void TextLines::Event(std::int64_t epochMs, const standora::Event& e) {
  out_ << Rfc3339Utc(epochMs) << ' ';
  const std::string mac =
      e.hasMac ? standora::IdentifierText(e.mac) : std::string("no MAC");
  switch (e.kind) {
    case EventKind::InterfaceUp:
    case EventKind::InterfaceDown:
      out_ << e.key.interface << ": interface "
           << (e.kind == EventKind::InterfaceUp ? "up" : "down") << '\n';
      return;
    case EventKind::DefaultRouterAppeared:
      out_ << e.key.interface << ": default router " << ToText(e.source)
           << " (" << mac << ") appeared\n";
      return;
    case EventKind::DefaultRouterGone:
      out_ << e.key.interface << ": default router " << ToText(e.source)
           << " (" << mac << ") gone, " << e.detail << '\n';
      return;
    case EventKind::ProblemRaised:
    case EventKind::ProblemCleared:
      if (!standora::IsOfInterface(e)) break;
      out_ << e.key.interface << ": problem "
           << standora::ProblemName(e.problem) << ' ' << ToText(e.source)
           << " (" << mac << ')';
      if (e.kind == EventKind::ProblemCleared) {
        out_ << " cleared";
      } else if (!e.detail.empty()) {
        out_ << ": " << e.detail;
      }
      out_ << '\n';
      return;
    default:
      break;
  }
  out_ << GroupName(e.key.interface, e.key) << ": ";
  switch (e.kind) {
    case EventKind::RouterAppeared:
      out_ << "router " << ToText(e.source) << " appeared, " << e.to;
      break;
    case EventKind::StateChanged:
      out_ << "router " << ToText(e.source) << ' ' << e.from << " -> " << e.to;
      break;
    case EventKind::ActiveChanged:
      out_ << standora::LeaderWord(e.key.protocol) << ' ' << OrNone(e.from)
           << " -> " << OrNone(e.to);
      if (e.how != standora::How::Unknown) {
        out_ << " (" << standora::HowName(e.how) << ')';
      }
      if (e.hasGap) {
        out_ << ", " << standora::GapWords(e.gapMs, e.key.protocol);
      }
      if (e.newRouter) out_ << ", a new router";
      break;
    case EventKind::RouterSilent:
      out_ << "router " << ToText(e.source) << " silent past its "
           << standora::HoldWord(e.key.protocol) << " (was " << e.from << ')';
      break;
    case EventKind::ProblemRaised:
      out_ << "problem " << standora::ProblemName(e.problem);
      if (!e.detail.empty()) out_ << ": " << e.detail;
      break;
    case EventKind::ProblemCleared:
      out_ << "problem " << standora::ProblemName(e.problem) << " cleared";
      break;
    case EventKind::ForwarderMoved:
      out_ << "forwarder " << int{e.forwarder} << ' ' << e.from << " -> "
           << e.to;
      if (e.hasGap) out_ << ", gap " << standora::DurationWords(e.gapMs);
      break;
    case EventKind::Announced:
      out_ << "announced " << ToText(e.address) << " at " << mac << ", "
           << standora::DurationWords(e.delayMs) << " after the change";
      break;
    default:
      break;
  }
  out_ << '\n';
}

void TextLines::Group(std::int64_t epochMs, const standora::StandbyGroup& g,
                      std::int64_t) {
  const standora::Router* active = g.Active();
  const standora::Router* standby = g.Standby();
  out_ << Rfc3339Utc(epochMs) << " group "
       << GroupName(g.key.interface, g.key) << ": vip "
       << (g.hasVirtualIp ? Addresses(g.virtualIp, g.moreVirtualIps) : "none")
       << ' ' << standora::LeaderWord(g.key.protocol) << ' '
       << (active ? ToText(active->id.source) : "none");
  // VRRP's and CARP's backups are not heard.
  if (!standora::OnlyMasterSpeaks(g.key.protocol)) {
    out_ << " standby " << (standby ? ToText(standby->id.source) : "none");
  }
  out_ << " routers";
  if (g.routers.empty()) out_ << " none";
  for (std::size_t i = 0; i < g.routers.size(); ++i) {
    const standora::Router& r = g.routers[i];
    out_ << (i == 0 ? " " : ", ") << ToText(r.id.source) << " ("
         << standora::RoleText(g.key.protocol, r.state, r.lastOpcode,
                               r.stateCode)
         << ' ' << (r.sentHello ? std::to_string(r.priority) : "-") << ", "
         << r.hellos << " hellos, " << r.hellosMissed << " missed)";
  }
  if (g.key.protocol == standora::Protocol::Glbp) {
    out_ << " forwarders";
    if (g.forwarders.empty()) out_ << " none";
    for (std::size_t i = 0; i < g.forwarders.size(); ++i) {
      const standora::Forwarder& f = g.forwarders[i];
      out_ << (i == 0 ? " " : ", ") << int{f.number} << ' '
           << (f.hasActive ? ToText(f.active.source) : "none");
    }
  }
  const std::string problems = standora::ProblemNames(g.problems);
  out_ << " problems " << (problems.empty() ? "none" : problems) << '\n';
}

void TextLines::RouterAdvert(std::int64_t epochMs, std::string_view interface,
                             const standora::RouterAdvert& a) {
  out_ << Rfc3339Utc(epochMs) << ' ' << interface << ": router advertisement "
       << "from " << ToText(a.source) << " ("
       << (a.hasMac ? standora::IdentifierText(a.mac) : "no MAC")
       << ") lifetime " << a.lifetimeS << " s preference "
       << standora::PreferenceName(a.preference) << " prefixes";
  if (a.prefixes.empty()) out_ << " none";
  for (std::size_t i = 0; i < a.prefixes.size(); ++i) {
    out_ << (i == 0 ? " " : ", ") << ToText(a.prefixes[i].prefix) << '/'
         << int{a.prefixes[i].length};
  }
  out_ << '\n';
}

void TextLines::DefaultRouters(
    std::int64_t epochMs, const std::vector<standora::DefaultRouter>& routers,
    std::int64_t) {
  for (const standora::DefaultRouter& r : routers) {
    out_ << Rfc3339Utc(epochMs) << ' ' << r.interface << ": default router "
         << ToText(r.advert.source) << " lifetime " << r.advert.lifetimeS
         << " s preference " << standora::PreferenceName(r.advert.preference);
    if (r.hasGroup) {
      out_ << ", " << GroupName(r.interface, r.group) << "'s address";
    } else if (r.bypasses) {
      out_ << ", bypasses the groups";
    }
    out_ << '\n';
  }
}

}  // namespace probe
