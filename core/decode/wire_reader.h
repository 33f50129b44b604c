// What every decoder of this program reads a datagram with: big-endian
// reads that are checked against its end before they are made, and the
// records of a DecodedPacket filled in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decoded_packet.h"

namespace standora {
namespace wire {

// Big-endian reads, each checked against the datagram's end.
class Reader {
 public:
  Reader(const std::uint8_t* bytes, std::size_t length)
      : bytes_(bytes), length_(length) {}

  bool Has(std::size_t offset, std::size_t width) const {
    return offset <= length_ && width <= length_ - offset;
  }
  std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
  }
  std::uint32_t U32(std::size_t at) const {
    return (std::uint32_t{bytes_[at]} << 24) |
           (std::uint32_t{bytes_[at + 1]} << 16) |
           (std::uint32_t{bytes_[at + 2]} << 8) | bytes_[at + 3];
  }
  const std::uint8_t* At(std::size_t at) const { return bytes_ + at; }
  // Six bytes: a MAC address (an identifier, an owner id, a virtual MAC).
  Identifier MacAt(std::size_t at) const {
    Identifier mac;
    for (std::size_t i = 0; i < mac.size(); ++i) mac[i] = bytes_[at + i];
    return mac;
  }
  std::size_t length() const { return length_; }

 private:
  const std::uint8_t* bytes_;
  std::size_t length_;
};

// `text` becomes the field's bytes up to the first zero byte, at most
// `width` bytes (in its own storage: no allocation for a short text).
inline void AssignText(std::string& text, const std::uint8_t* field,
                       std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  text.assign(reinterpret_cast<const char*>(field), n);
}

// Starts a datagram's decoding: nothing known of it yet; the number of its
// records filled so far (none).
inline std::size_t Begin(DecodedPacket& out) {
  out.kind = DecodedPacket::Kind::Malformed;
  out.reason = Malformed::None;
  out.version = 0;
  out.hasInterfaceState = false;
  out.interfaceState = InterfaceState();
  return 0;
}

// The next record to fill, as a new one is (HSRP's defaults): one kept
// from an earlier datagram where there is one, its storage kept too, so
// that the steady state allocates and frees nothing. Nothing of the earlier
// datagram stays in it, whichever protocol that was.
inline HelloRecord& NextHello(DecodedPacket& out, std::size_t& used) {
  if (used == out.hellos.size()) {
    out.hellos.emplace_back();
    return out.hellos[used++];
  }
  HelloRecord& h = out.hellos[used++];
  h.protocol = Protocol::Hsrp;
  h.version = 1;
  h.opcode = OpCode::Hello;
  h.state = RouterState::Initial;
  h.group = 0;
  h.priority = 0;
  h.helloMs = 0;
  h.holdMs = 0;
  h.virtualIp = IpAddress();
  h.moreVirtualIps.clear();
  h.skew = 0;
  h.demotion = 0;
  h.checksumVariant = false;
  h.hasIdentifier = false;
  h.identifier = {};
  h.auth.kind = AuthKind::None;
  h.auth.text.clear();
  h.auth.keyId = 0;
  h.stateCode = 0;
  h.redirectS = 0;
  h.forwarderTimeoutS = 0;
  h.forwarders.clear();
  h.forwardersOnly = false;
  return h;
}

inline void Reject(DecodedPacket& out, Malformed reason) {
  out.kind = DecodedPacket::Kind::Malformed;
  out.reason = reason;
  out.hellos.clear();
  out.hasInterfaceState = false;
}

}  // namespace wire
}  // namespace standora
