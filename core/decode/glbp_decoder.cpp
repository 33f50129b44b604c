#include "glbp_decoder.h"

#include "wire_reader.h"

namespace standora {
namespace {

using wire::AssignText;
using wire::NextHello;
using wire::Reader;
using wire::Reject;

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 12;

enum TlvType : std::uint8_t { kHello = 1, kForwarder = 2, kAuth = 3 };
constexpr std::size_t kHelloFixed = 24;      // before the address
constexpr std::size_t kForwarderLength = 20;
constexpr std::uint8_t kMaxForwarders = 4;
constexpr std::size_t kAuthFixed = 4;        // before the text or digest

enum AddressType : std::uint8_t { kIpv4 = 1, kIpv6 = 2 };
enum AuthType : std::uint8_t {
  kNoAuth = 0,
  kText = 1,
  kMd5String = 2,
  kMd5KeyChain = 3,
};

// The virtual gateway's state codes.
bool StateOf(std::uint8_t code, RouterState& state) {
  switch (code) {
    case 4:
      state = RouterState::Listen;
      return true;
    case 8:
      state = RouterState::Speak;
      return true;
    case 16:
      state = RouterState::Standby;
      return true;
    case 32:
      state = RouterState::Active;
      return true;
    default:
      return false;
  }
}

// A hello TLV of `length` bytes holds its fields and its address.
bool HelloFits(const Reader& r, std::size_t at, std::size_t length) {
  return length >= kHelloFixed && kHelloFixed + r.U8(at + 23) <= length;
}

Malformed ReadHello(const Reader& r, std::size_t at, std::size_t length,
                    Family family, HelloRecord& h) {
  if (!HelloFits(r, at, length)) return Malformed::TlvLength;
  if (!StateOf(r.U8(at + 3), h.state)) {
    h.state = RouterState::Initial;
    h.stateCode = r.U8(at + 3);
  }
  h.priority = r.U8(at + 5);
  // An active gateway that sends priority 0 gives its role up.
  if (h.state == RouterState::Active && h.priority == 0) {
    h.opcode = OpCode::Resign;
  }
  h.helloMs = r.U32(at + 8);
  h.holdMs = r.U32(at + 12);
  h.redirectS = r.U16(at + 16);
  h.forwarderTimeoutS = r.U16(at + 18);
  const std::uint8_t type = r.U8(at + 22);
  const std::size_t width = r.U8(at + 23);
  h.virtualIp = IpAddress();
  h.virtualIp.family = family;
  if (type != kIpv4 && type != kIpv6) return Malformed::BadIpVersion;
  if (width == 0) return Malformed::None;  // not learned yet
  if (width != (type == kIpv4 ? 4u : 16u)) return Malformed::AddressLength;
  if ((type == kIpv4) != (family == Family::Ipv4)) {
    return Malformed::FamilyMismatch;
  }
  const std::uint8_t* a = r.At(at + kHelloFixed);
  h.virtualIp = type == kIpv4 ? IpAddress::V4(a) : IpAddress::V6(a);
  return Malformed::None;
}

Malformed ReadForwarder(const Reader& r, std::size_t at, std::size_t length,
                        HelloRecord& h) {
  if (length < kForwarderLength) return Malformed::TlvLength;
  ForwarderReport f;
  f.number = r.U8(at + 2);
  // A group has at most four forwarders, each reported once: what the
  // model holds of a router stays that small whatever a message says.
  if (f.number < 1 || f.number > kMaxForwarders) return Malformed::BadForwarder;
  for (const ForwarderReport& before : h.forwarders) {
    if (before.number == f.number) return Malformed::BadForwarder;
  }
  f.state = r.U8(at + 3);
  f.priority = r.U8(at + 5);
  f.weight = r.U8(at + 6);
  f.mac = r.MacAt(at + 14);
  h.forwarders.push_back(f);
  return Malformed::None;
}

Malformed ReadAuth(const Reader& r, std::size_t at, std::size_t length,
                   Authentication& auth) {
  if (length < kAuthFixed) return Malformed::TlvLength;
  const std::size_t data = r.U8(at + 3);
  if (kAuthFixed + data > length) return Malformed::TlvLength;
  switch (r.U8(at + 2)) {
    case kNoAuth:
      auth.kind = AuthKind::None;
      return Malformed::None;
    case kText:
      auth.kind = AuthKind::Text;
      AssignText(auth.text, r.At(at + kAuthFixed), data);
      return Malformed::None;
    case kMd5String:
      auth.kind = AuthKind::Md5;
      auth.keyId = 0;
      return Malformed::None;
    case kMd5KeyChain:
      if (data < 4) return Malformed::TlvLength;
      auth.kind = AuthKind::Md5;
      auth.keyId = r.U32(at + kAuthFixed);
      return Malformed::None;
    default:
      return Malformed::BadAuthType;
  }
}

}  // namespace

void DecodeGlbpPacket(const std::uint8_t* bytes, std::size_t length,
                      Channel channel, DecodedPacket& out) {
  std::size_t used = wire::Begin(out);
  out.protocol = Protocol::Glbp;
  if (!IsGlbp(channel)) return Reject(out, Malformed::WrongChannel);
  const Reader r(bytes, length);
  if (!r.Has(0, kHeaderSize)) return Reject(out, Malformed::TooShort);
  if (r.U8(0) != kVersion) return Reject(out, Malformed::BadVersion);
  out.version = kVersion;

  HelloRecord& h = NextHello(out, used);  // cleared
  h.protocol = Protocol::Glbp;
  h.version = kVersion;
  h.group = r.U16(2);
  h.hasIdentifier = true;
  h.identifier = r.MacAt(6);
  const Family family = ChannelFamily(channel);
  h.virtualIp.family = family;
  bool hello = false;
  for (std::size_t at = kHeaderSize; at < length;) {
    if (!r.Has(at, 2)) return Reject(out, Malformed::TlvOverrun);
    const std::size_t tlvLength = r.U8(at + 1);
    if (tlvLength < 2) return Reject(out, Malformed::TlvLength);
    if (!r.Has(at, tlvLength)) return Reject(out, Malformed::TlvOverrun);
    Malformed m = Malformed::None;
    switch (r.U8(at)) {
      case kHello:
        if (!hello) {
          m = ReadHello(r, at, tlvLength, family, h);
        } else if (!HelloFits(r, at, tlvLength)) {
          m = Malformed::TlvLength;  // passed over, but whole
        }
        hello = true;
        break;
      case kForwarder:
        m = ReadForwarder(r, at, tlvLength, h);
        break;
      case kAuth:
        m = ReadAuth(r, at, tlvLength, h.auth);
        break;
      default:
        break;
    }
    if (m != Malformed::None) return Reject(out, m);
    at += tlvLength;
  }
  // Forwarders without a hello: a router's report on them alone (sent at
  // once when it takes one over). Neither: nothing to follow.
  if (!hello && h.forwarders.empty()) {
    return Reject(out, Malformed::NoGroupState);
  }
  h.forwardersOnly = !hello;
  out.kind = DecodedPacket::Kind::Hellos;
  out.hellos.resize(used);
}

}  // namespace standora
