#include "hsrp_decoder.h"

#include "wire_reader.h"

namespace standora {
namespace {

using wire::AssignText;
using wire::NextHello;
using wire::Reader;
using wire::Reject;

constexpr std::size_t kV1HelloSize = 20;
constexpr std::size_t kV1AdvertiseSize = 16;
constexpr std::size_t kTlvHeader = 2;
constexpr std::uint8_t kV1Advertise = 3;

enum TlvType : std::uint8_t {
  kGroupStateTlv = 1,
  kInterfaceStateTlv = 2,
  kTextAuthTlv = 3,
  kMd5AuthTlv = 4,
};
constexpr std::size_t kGroupStateLength = 40;
constexpr std::size_t kInterfaceStateLength = 4;
constexpr std::size_t kTextAuthLength = 8;
constexpr std::size_t kMd5AuthLength = 28;
constexpr std::uint16_t kMaxV2Group = 4095;

bool V1State(std::uint8_t code, RouterState& state) {
  switch (code) {
    case 0:
      state = RouterState::Initial;
      return true;
    case 1:
      state = RouterState::Learn;
      return true;
    case 2:
      state = RouterState::Listen;
      return true;
    case 4:
      state = RouterState::Speak;
      return true;
    case 8:
      state = RouterState::Standby;
      return true;
    case 16:
      state = RouterState::Active;
      return true;
    default:
      return false;
  }
}

bool V2State(std::uint8_t code, RouterState& state) {
  if (code < 1 || code > 6) return false;
  state = static_cast<RouterState>(code - 1);
  return true;
}

bool OpCodeOf(std::uint8_t code, OpCode& opcode) {
  if (code > 2) return false;
  opcode = static_cast<OpCode>(code);
  return true;
}

// Walks the TLVs from `offset` to the end. `visit(type, at, length)` is
// called with each TLV whose value lies wholly inside the datagram and
// returns Malformed::None to go on.
template <typename Visit>
Malformed WalkTlvs(const Reader& r, std::size_t offset, Visit visit) {
  while (offset < r.length()) {
    if (!r.Has(offset, kTlvHeader)) return Malformed::TlvOverrun;
    const std::uint8_t type = r.U8(offset);
    const std::size_t length = r.U8(offset + 1);
    if (!r.Has(offset + kTlvHeader, length)) return Malformed::TlvOverrun;
    const Malformed m = visit(type, offset, length);
    if (m != Malformed::None) return m;
    offset += kTlvHeader + length;
  }
  return Malformed::None;
}

void ReadMd5(const Reader& r, std::size_t tlv, Authentication& auth) {
  auth.kind = AuthKind::Md5;
  auth.text.clear();
  auth.keyId = r.U32(tlv + 10);
}

void DecodeV1(const Reader& r, DecodedPacket& out, std::size_t& used) {
  out.version = 1;
  if (!r.Has(1, 1)) return Reject(out, Malformed::TooShort);
  const std::uint8_t op = r.U8(1);
  if (op == kV1Advertise) {
    if (!r.Has(0, kV1AdvertiseSize)) return Reject(out, Malformed::TooShort);
    out.kind = DecodedPacket::Kind::Advertise;
    out.hasInterfaceState = true;
    out.interfaceState = {r.U16(8), r.U16(10)};
    return;
  }
  HelloRecord& h = NextHello(out, used);
  if (!OpCodeOf(op, h.opcode)) return Reject(out, Malformed::BadOpCode);
  if (!r.Has(0, kV1HelloSize)) return Reject(out, Malformed::TooShort);
  if (!V1State(r.U8(2), h.state)) return Reject(out, Malformed::BadState);
  h.version = 1;
  h.helloMs = r.U8(3) * 1000u;
  h.holdMs = r.U8(4) * 1000u;
  h.priority = r.U8(5);
  h.group = r.U8(6);
  h.virtualIp = IpAddress::V4(r.At(16));
  AssignText(h.auth.text, r.At(8), 8);
  h.auth.kind = h.auth.text.empty() ? AuthKind::None : AuthKind::Text;

  const Malformed m = WalkTlvs(
      r, kV1HelloSize, [&](std::uint8_t type, std::size_t at, std::size_t n) {
        if (type != kMd5AuthTlv) return Malformed::None;
        if (n != kMd5AuthLength) return Malformed::TlvLength;
        ReadMd5(r, at, h.auth);
        return Malformed::None;
      });
  if (m != Malformed::None) return Reject(out, m);
  out.kind = DecodedPacket::Kind::Hellos;
}

Malformed ReadGroupState(const Reader& r, std::size_t at, Family family,
                         HelloRecord& h) {
  if (r.U8(at + 2) != 2) return Malformed::BadVersion;
  if (!OpCodeOf(r.U8(at + 3), h.opcode)) return Malformed::BadOpCode;
  if (!V2State(r.U8(at + 4), h.state)) return Malformed::BadState;
  const std::uint8_t ipVersion = r.U8(at + 5);
  if (ipVersion != 4 && ipVersion != 6) return Malformed::BadIpVersion;
  if ((ipVersion == 4) != (family == Family::Ipv4)) {
    return Malformed::WrongChannel;
  }
  h.version = 2;
  h.group = r.U16(at + 6);
  if (h.group > kMaxV2Group) return Malformed::GroupRange;
  h.hasIdentifier = true;
  h.identifier = r.MacAt(at + 8);
  h.priority = r.U32(at + 14);
  h.helloMs = r.U32(at + 18);
  h.holdMs = r.U32(at + 22);
  h.virtualIp = ipVersion == 4 ? IpAddress::V4(r.At(at + 26))
                               : IpAddress::V6(r.At(at + 26));
  return Malformed::None;
}

void DecodeV2(const Reader& r, Family family, DecodedPacket& out,
              std::size_t& used) {
  out.version = 2;
  // An authentication TLV belongs to the Group State TLV before it; one
  // that comes first waits for the next.
  bool authWaiting = false;
  Authentication waiting;
  std::size_t authTarget = 0;  // hellos that already have theirs

  auto apply = [&](const Authentication& auth) {
    if (used > authTarget) {
      out.hellos[used - 1].auth = auth;
      authTarget = used;
    } else {
      waiting = auth;
      authWaiting = true;
    }
  };

  const Malformed m =
      WalkTlvs(r, 0, [&](std::uint8_t type, std::size_t at, std::size_t n) {
        switch (type) {
          case kGroupStateTlv: {
            if (n != kGroupStateLength) return Malformed::GroupStateLength;
            HelloRecord& h = NextHello(out, used);
            const Malformed bad = ReadGroupState(r, at, family, h);
            if (bad != Malformed::None) return bad;
            if (authWaiting) {
              h.auth = waiting;
              authWaiting = false;
              authTarget = used;
            }
            return Malformed::None;
          }
          case kInterfaceStateTlv:
            if (n != kInterfaceStateLength) return Malformed::TlvLength;
            out.hasInterfaceState = true;
            out.interfaceState = {r.U16(at + 2), r.U16(at + 4)};
            return Malformed::None;
          case kTextAuthTlv: {
            if (n != kTextAuthLength) return Malformed::TlvLength;
            Authentication auth;
            AssignText(auth.text, r.At(at + 2), kTextAuthLength);
            auth.kind = AuthKind::Text;
            apply(auth);
            return Malformed::None;
          }
          case kMd5AuthTlv: {
            if (n != kMd5AuthLength) return Malformed::TlvLength;
            Authentication auth;
            ReadMd5(r, at, auth);
            apply(auth);
            return Malformed::None;
          }
          default:
            return Malformed::None;
        }
      });
  if (m != Malformed::None) return Reject(out, m);
  if (used != 0) {
    out.kind = DecodedPacket::Kind::Hellos;
  } else if (out.hasInterfaceState) {
    out.kind = DecodedPacket::Kind::Advertise;
  } else {
    Reject(out, Malformed::NoGroupState);
  }
}

}  // namespace

void DecodeHsrpPacket(const std::uint8_t* bytes, std::size_t length,
                      Channel channel, DecodedPacket& out) {
  // The records of earlier datagrams are filled again in place; what is
  // left over goes at the end (a rejected datagram keeps none).
  std::size_t used = wire::Begin(out);
  out.protocol = Protocol::Hsrp;

  // VRRP's and CARP's channels carry no HSRP.
  if (IsIp112(channel)) return Reject(out, Malformed::WrongChannel);
  const Reader r(bytes, length);
  if (!r.Has(0, 1)) return Reject(out, Malformed::TooShort);
  // Version 1 starts with its version byte, 0; version 2 with a TLV type,
  // a Group State TLV (1) as routers send it.
  const std::uint8_t first = r.U8(0);
  if (channel == Channel::V1Ipv4) {
    if (first == kGroupStateTlv) return Reject(out, Malformed::WrongChannel);
    if (first != 0) return Reject(out, Malformed::BadVersion);
  } else if (first == 0) {
    return Reject(out, Malformed::WrongChannel);
  }
  if (channel == Channel::V1Ipv4) {
    DecodeV1(r, out, used);
  } else {
    DecodeV2(r, channel == Channel::V2Ipv6 ? Family::Ipv6 : Family::Ipv4, out,
             used);
  }
  if (out.kind != DecodedPacket::Kind::Malformed) out.hellos.resize(used);
}

}  // namespace standora
