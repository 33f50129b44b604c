#include "carp_decoder.h"

#include "wire_checksum.h"
#include "wire_reader.h"

namespace standora {
namespace {

using wire::NextHello;
using wire::Reader;
using wire::Reject;

constexpr std::uint8_t kVersionAndType = 0x21;  // version 2, type 1
constexpr std::uint8_t kAuthLength = 7;
constexpr std::uint8_t kRequiredHopLimit = 255;
constexpr std::uint32_t kDeadIntervals = 3;

}  // namespace

bool HasCarpForm(const std::uint8_t* bytes, std::size_t length) {
  return length == kCarpSize && bytes[0] == kVersionAndType &&
         bytes[3] == kAuthLength;
}

void DecodeCarpPacket(const std::uint8_t* bytes, std::size_t length,
                      const IpHeaderFacts& ip, DecodedPacket& out) {
  std::size_t used = wire::Begin(out);
  out.protocol = Protocol::Carp;

  if (ip.hopLimit != kRequiredHopLimit) return Reject(out, Malformed::HopLimit);
  const Reader r(bytes, length);
  if (!r.Has(0, kCarpSize)) return Reject(out, Malformed::TooShort);
  if ((r.U8(0) >> 4) != 2) return Reject(out, Malformed::BadVersion);
  out.version = 2;
  if ((r.U8(0) & 0x0F) != 1) return Reject(out, Malformed::BadType);
  if (r.U8(3) != kAuthLength) return Reject(out, Malformed::TlvLength);
  if (r.U8(1) == 0) return Reject(out, Malformed::GroupRange);
  if (!wire::ChecksumHolds(bytes, kCarpSize, nullptr, nullptr, 0)) {
    return Reject(out, Malformed::BadChecksum);
  }

  HelloRecord& h = NextHello(out, used);  // cleared
  h.protocol = Protocol::Carp;
  h.version = 2;
  h.state = RouterState::Active;
  h.group = r.U8(1);
  // No priority (it stays 0): the skew and the demotion decide.
  h.skew = r.U8(2);
  h.demotion = r.U8(4);
  h.helloMs = r.U8(5) * 1000u + h.skew * 1000u / 256u;
  h.holdMs = kDeadIntervals * (r.U8(5) * 1000u) +
             kDeadIntervals * h.skew * 1000u / 256u;
  // CARP names no address: the virtual host id is the group.
  h.virtualIp.family = ip.family;
  out.kind = DecodedPacket::Kind::Hellos;
  out.hellos.resize(used);
}

}  // namespace standora
