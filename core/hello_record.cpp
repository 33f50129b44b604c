#include "hello_record.h"

namespace standora {

const char* StateName(RouterState state) {
  switch (state) {
    case RouterState::Initial:
      return "initial";
    case RouterState::Learn:
      return "learn";
    case RouterState::Listen:
      return "listen";
    case RouterState::Speak:
      return "speak";
    case RouterState::Standby:
      return "standby";
    case RouterState::Active:
      return "active";
  }
  return "";
}

const char* OpCodeName(OpCode opcode) {
  switch (opcode) {
    case OpCode::Hello:
      return "hello";
    case OpCode::Coup:
      return "coup";
    case OpCode::Resign:
      return "resign";
  }
  return "";
}

const char* AuthKindName(AuthKind kind) {
  switch (kind) {
    case AuthKind::None:
      return "none";
    case AuthKind::Text:
      return "text";
    case AuthKind::Md5:
      return "md5";
    case AuthKind::Ah:
      return "ah";
  }
  return "";
}

const char* RoleName(Protocol protocol, RouterState state, OpCode opcode) {
  if (protocol == Protocol::Glbp && state == RouterState::Active &&
      opcode == OpCode::Resign) {
    return "resigned";
  }
  if (!OnlyMasterSpeaks(protocol)) return StateName(state);
  if (state == RouterState::Standby) return "backup";
  if (state != RouterState::Active) return StateName(state);
  return opcode == OpCode::Resign ? "resigned" : "master";
}

std::string RoleText(Protocol protocol, RouterState state, OpCode opcode,
                     std::uint8_t stateCode) {
  if (stateCode != 0) return "code " + std::to_string(stateCode);
  return RoleName(protocol, state, opcode);
}

std::string ForwarderStateText(std::uint8_t state) {
  switch (state) {
    case ForwarderReport::kListen:
      return "listen";
    case ForwarderReport::kActive:
      return "active";
    default:
      return "code " + std::to_string(state);
  }
}

const char* LeaderWord(Protocol protocol) {
  return OnlyMasterSpeaks(protocol) ? "master" : "active";
}

const char* HoldWord(Protocol protocol) {
  return OnlyMasterSpeaks(protocol) ? "master-down interval" : "hold time";
}

const char* ProtocolName(Protocol protocol) {
  switch (protocol) {
    case Protocol::Hsrp:
      return "hsrp";
    case Protocol::Vrrp:
      return "vrrp";
    case Protocol::Carp:
      return "carp";
    case Protocol::Glbp:
      return "glbp";
  }
  return "";
}

std::string IdentifierText(const Identifier& identifier) {
  std::string out;
  AppendIdentifierText(out, identifier);
  return out;
}

void AppendIdentifierText(std::string& out, const Identifier& identifier) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    if (i != 0) out.push_back(':');
    out.push_back(kDigits[identifier[i] >> 4]);
    out.push_back(kDigits[identifier[i] & 0xF]);
  }
}

}  // namespace standora
