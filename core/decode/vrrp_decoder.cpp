#include "vrrp_decoder.h"

#include "carp_decoder.h"
#include "wire_checksum.h"
#include "wire_reader.h"

namespace standora {
namespace {

using wire::AssignText;
using wire::NextHello;
using wire::Reader;
using wire::Reject;

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kAuthDataSize = 8;
constexpr std::uint8_t kAdvertisement = 1;
constexpr std::uint8_t kRequiredHopLimit = 255;

enum AuthType : std::uint8_t {
  kNoAuth = 0,
  kTextAuth = 1,
  kAhAuth = 2,
  kMd5Auth = 254,
};
constexpr std::uint8_t kMd5BlockType = 254;
constexpr std::size_t kMd5BlockLength = 28;  // after type and length

// Version 2's authentication; the MD5 block, if any, starts at `after`.
// Malformed::None when it is one VRRP has.
Malformed ReadAuth(const Reader& r, std::size_t data, std::size_t after,
                   Authentication& auth) {
  switch (r.U8(4)) {
    case kNoAuth:
      return Malformed::None;
    case kTextAuth:
      auth.kind = AuthKind::Text;
      AssignText(auth.text, r.At(data), kAuthDataSize);
      return Malformed::None;
    case kAhAuth:
      auth.kind = AuthKind::Ah;
      return Malformed::None;
    case kMd5Auth:
      if (!r.Has(after, 2 + kMd5BlockLength) ||
          r.U8(after) != kMd5BlockType || r.U8(after + 1) != kMd5BlockLength) {
        return Malformed::TlvOverrun;
      }
      auth.kind = AuthKind::Md5;
      auth.keyId = r.U32(after + 10);
      return Malformed::None;
    default:
      return Malformed::BadAuthType;
  }
}

}  // namespace

void DecodeVrrpPacket(const std::uint8_t* bytes, std::size_t length,
                      const IpHeaderFacts& ip, DecodedPacket& out) {
  std::size_t used = wire::Begin(out);
  out.protocol = Protocol::Vrrp;

  // Sent from another segment, it could only be forged: never read further.
  if (ip.hopLimit != kRequiredHopLimit) return Reject(out, Malformed::HopLimit);
  const Reader r(bytes, length);
  if (!r.Has(0, kHeaderSize)) return Reject(out, Malformed::TooShort);
  const std::uint8_t version = r.U8(0) >> 4;
  if (version != 2 && version != 3) return Reject(out, Malformed::BadVersion);
  out.version = version;
  if ((r.U8(0) & 0x0F) != kAdvertisement) {
    return Reject(out, Malformed::BadType);
  }
  // Version 2 is IPv4 only.
  if (version == 2 && ip.family != Family::Ipv4) {
    return Reject(out, Malformed::FamilyMismatch);
  }
  const std::uint8_t vrid = r.U8(1);
  if (vrid == 0) return Reject(out, Malformed::GroupRange);
  const std::size_t count = r.U8(3);
  const std::size_t width = ip.family == Family::Ipv4 ? 4 : 16;
  const std::size_t addresses = kHeaderSize + count * width;
  const std::size_t message =
      addresses + (version == 2 ? kAuthDataSize : 0);
  if (!r.Has(0, message)) return Reject(out, Malformed::AddressCount);

  HelloRecord& h = NextHello(out, used);  // cleared
  h.protocol = Protocol::Vrrp;
  h.state = RouterState::Active;  // only the master advertises
  if (version == 2) {
    const Malformed m = ReadAuth(r, addresses, message, h.auth);
    if (m != Malformed::None) return Reject(out, m);
    // Over the message; with an MD5 block, some routers count it too.
    if (!wire::ChecksumHolds(bytes, message, nullptr, nullptr, 0) &&
        !(length > message &&
          wire::ChecksumHolds(bytes, length, nullptr, nullptr, 0))) {
      return Reject(out, Malformed::BadChecksum);
    }
  } else if (!wire::ChecksumHolds(bytes, length, &ip.source, &ip.destination,
                                  kIpProtocolVrrp)) {
    if (ip.family == Family::Ipv6 ||
        !wire::ChecksumHolds(bytes, length, nullptr, nullptr, 0)) {
      return Reject(out, Malformed::BadChecksum);
    }
    h.checksumVariant = true;
  }

  h.version = version;
  h.group = vrid;
  h.priority = r.U8(2);
  // Priority 0: the master says it is leaving.
  h.opcode = h.priority == 0 ? OpCode::Resign : OpCode::Hello;
  const std::uint32_t intervalMs =
      version == 2 ? r.U8(5) * 1000u : (r.U16(4) & 0x0FFFu) * 10u;
  h.helloMs = intervalMs;
  // The master-down interval: three intervals and the skew the priority
  // gives a backup of that priority.
  h.holdMs = 3 * intervalMs + (256 - h.priority) * intervalMs / 256;
  h.virtualIp.family = ip.family;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = r.At(kHeaderSize + i * width);
    const IpAddress a =
        ip.family == Family::Ipv4 ? IpAddress::V4(at) : IpAddress::V6(at);
    if (i == 0) {
      h.virtualIp = a;
    } else {
      h.moreVirtualIps.push_back(a);
    }
  }
  out.kind = DecodedPacket::Kind::Hellos;
  out.hellos.resize(used);
}

void DecodeProtocol112(const std::uint8_t* bytes, std::size_t length,
                       const IpHeaderFacts& ip, DecodedPacket& out) {
  if (HasCarpForm(bytes, length)) {
    DecodeCarpPacket(bytes, length, ip, out);
  } else {
    DecodeVrrpPacket(bytes, length, ip, out);
  }
}

}  // namespace standora
