// One decoded hello in a form that names no protocol's numbers: what a
// first-hop redundancy router says about itself and its group. Everything
// HSRP-specific (state codes, seconds against milliseconds, where a field
// sits) ends in the decoder that fills it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

enum class AuthKind : std::uint8_t { None, Text, Md5 };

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

struct HelloRecord {
  std::uint8_t version = 1;  // protocol version, 1 or 2
  OpCode opcode = OpCode::Hello;
  RouterState state = RouterState::Initial;
  std::uint16_t group = 0;     // 0-255 in version 1, 0-4095 in version 2
  std::uint32_t priority = 0;  // higher wins; 0-255 in version 1
  std::uint32_t helloMs = 0;   // how often the router sends, milliseconds
  std::uint32_t holdMs = 0;    // silence after which it counts as gone
  IpAddress virtualIp;         // of the address family the group serves
  bool hasIdentifier = false;  // version 2 only
  Identifier identifier{};
  Authentication auth;
};

// Lower-case names: "initial", "learn", "listen", "speak", "standby",
// "active"; "hello", "coup", "resign"; "none", "text", "md5".
const char* StateName(RouterState state);
const char* OpCodeName(OpCode opcode);
const char* AuthKindName(AuthKind kind);

// "aa:bb:cc:dd:ee:ff".
std::string IdentifierText(const Identifier& identifier);
void AppendIdentifierText(std::string& out, const Identifier& identifier);

}  // namespace standora
