// One decoded hello in a form that names no protocol's numbers: what a
// first-hop redundancy router says about itself and its group. Everything
// protocol-specific (state codes, seconds against milliseconds, where a
// field sits) ends in the decoder that fills it. A VRRP or CARP
// advertisement is a hello of a router in state active (the master); one
// with priority 0 (the master leaving) is a resign.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ip_address.h"

namespace standora {

// In the order a router climbs them.
enum class RouterState : std::uint8_t {
  Initial,
  Learn,
  Listen,
  Speak,
  Standby,
  Active,
};

enum class OpCode : std::uint8_t {
  Hello,   // the periodic message
  Coup,    // "I take over as active"
  Resign,  // "I stop being active"
};

// The protocol a hello belongs to.
enum class Protocol : std::uint8_t { Hsrp, Vrrp, Carp, Glbp };
inline constexpr int kProtocols = 4;

// VRRP and CARP: only the master speaks, its backups are silent, and it is
// called master. HSRP and GLBP: every router of a group says hello, the
// one that forwards (GLBP: the active virtual gateway) is active, and the
// routers send a hold time.
inline bool OnlyMasterSpeaks(Protocol p) {
  return p == Protocol::Vrrp || p == Protocol::Carp;
}

// Ah: VRRP version 2's IP Authentication Header type (historic).
enum class AuthKind : std::uint8_t { None, Text, Md5, Ah };

struct Authentication {
  AuthKind kind = AuthKind::None;
  // Text authentication: the bytes up to the first zero, at most eight,
  // exactly as they arrived.
  std::string text;
  // MD5 authentication: the key id. The digest is not checked (the key is
  // not known here).
  std::uint32_t keyId = 0;

  bool operator==(const Authentication& o) const {
    return kind == o.kind && text == o.text && keyId == o.keyId;
  }
  bool operator!=(const Authentication& o) const { return !(*this == o); }
};

// The sender's identifier in version 2: its MAC address.
using Identifier = std::array<std::uint8_t, 6>;

// GLBP: what a router says of one virtual forwarder of its group.
struct ForwarderReport {
  static constexpr std::uint8_t kListen = 4;
  static constexpr std::uint8_t kActive = 32;

  std::uint8_t number = 0;  // the forwarder's number (1-4 in practice)
  std::uint8_t state = 0;   // the code as sent: 4 listen, 32 active, ...
  std::uint8_t priority = 0;
  std::uint8_t weight = 0;
  Identifier mac{};  // the virtual MAC address it forwards for

  bool Active() const { return state == kActive; }
  bool operator==(const ForwarderReport& o) const {
    return number == o.number && state == o.state && priority == o.priority &&
           weight == o.weight && mac == o.mac;
  }
  bool operator!=(const ForwarderReport& o) const { return !(*this == o); }
};

struct HelloRecord {
  Protocol protocol = Protocol::Hsrp;
  std::uint8_t version = 1;  // protocol version: HSRP 1 or 2, VRRP 2 or 3
  OpCode opcode = OpCode::Hello;
  RouterState state = RouterState::Initial;
  // HSRP 0-255 in version 1, 0-4095 in version 2; the VRID (1-255) in VRRP;
  // the virtual host id in CARP.
  std::uint16_t group = 0;
  std::uint32_t priority = 0;  // higher wins; 0-255 but in HSRP version 2
  std::uint32_t helloMs = 0;   // how often the router sends, milliseconds
  // Silence after which it counts as gone: VRRP's and CARP's master-down
  // interval.
  std::uint32_t holdMs = 0;
  IpAddress virtualIp;         // of the address family the group serves
  // VRRP: the addresses after the first (a message may name up to 255).
  std::vector<IpAddress> moreVirtualIps;
  // CARP: the advertisement skew (1/256 s added to the interval) and the
  // demotion counter.
  std::uint8_t skew = 0;
  std::uint8_t demotion = 0;
  // VRRP version 3 over IPv4 whose checksum leaves out the pseudo-header,
  // as some older routers compute it.
  bool checksumVariant = false;
  bool hasIdentifier = false;  // HSRP version 2; GLBP (its owner id)
  Identifier identifier{};
  Authentication auth;
  // GLBP: a virtual gateway state code that names none of the states, as
  // sent (`state` is then Initial); 0 when it names one.
  std::uint8_t stateCode = 0;
  // GLBP: the redirect time and the forwarder timeout, seconds, and the
  // forwarders the router reports, in the message's order.
  std::uint16_t redirectS = 0;
  std::uint16_t forwarderTimeoutS = 0;
  std::vector<ForwarderReport> forwarders;
  // GLBP: a message with forwarders and no hello, as a router sends when it
  // takes a forwarder over: it reports on those forwarders alone, and the
  // gateway's fields (state, priority, timers, address) were not sent.
  bool forwardersOnly = false;
};

// Lower-case names: "initial", "learn", "listen", "speak", "standby",
// "active"; "hello", "coup", "resign"; "none", "text", "md5", "ah".
const char* StateName(RouterState state);
const char* OpCodeName(OpCode opcode);
const char* AuthKindName(AuthKind kind);

// "hsrp", "vrrp", "carp", "glbp".
const char* ProtocolName(Protocol protocol);
// A router's state in its protocol's words: HSRP's states as StateName
// has them; VRRP and CARP say "master" for one that advertises, "backup"
// for one a master of higher rank took over from, and "resigned" after its
// advertisement of priority 0; GLBP says "resigned" for a gateway that
// gave its role up with priority 0.
const char* RoleName(Protocol protocol, RouterState state, OpCode opcode);
// RoleName, or for a GLBP state code that names no state (`stateCode` not
// 0) that code: "code 2".
std::string RoleText(Protocol protocol, RouterState state, OpCode opcode,
                     std::uint8_t stateCode);
// A GLBP forwarder's state: "listen", "active", else "code N".
std::string ForwarderStateText(std::uint8_t state);
// The router that forwards for the group, in its protocol's words:
// "active" (HSRP), "master" (VRRP, CARP); and how long a silent router
// is waited for: "hold time", "master-down interval".
const char* LeaderWord(Protocol protocol);
const char* HoldWord(Protocol protocol);

// "aa:bb:cc:dd:ee:ff".
std::string IdentifierText(const Identifier& identifier);
void AppendIdentifierText(std::string& out, const Identifier& identifier);

}  // namespace standora
