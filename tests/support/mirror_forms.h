// Remote mirrors' forms, for tests and benchmarks: an IPv4 UDP datagram in
// an Ethernet frame, and that frame wrapped as switches send their mirrors
// (GRE with ERSPAN type II, VXLAN), each without its outer IP header (as a
// socket sends and hands it).
#pragma once

#include <array>
#include <cstdint>

#include "hsrp_forms.h"

namespace testing_support {

// An Ethernet frame of `payload` sent from `source` to `group`:`port`,
// from MAC 00:00:0c:00:00:NN (NN the source's last byte).
inline Bytes EthernetUdp4(std::array<std::uint8_t, 4> source,
                          std::array<std::uint8_t, 4> group,
                          std::uint16_t port, const Bytes& payload) {
  Bytes b{0x01, 0x00, 0x5e, static_cast<std::uint8_t>(group[1] & 0x7f),
          group[2], group[3], 0x00, 0x00, 0x0c, 0x00, 0x00, source[3]};
  PutU16(b, 0x0800);
  b.insert(b.end(), {0x45, 0});
  PutU16(b, static_cast<std::uint16_t>(28 + payload.size()));
  PutU32(b, 0);
  b.insert(b.end(), {1, 17, 0, 0});  // TTL 1, UDP, no checksum
  b.insert(b.end(), source.begin(), source.end());
  b.insert(b.end(), group.begin(), group.end());
  PutU16(b, port);
  PutU16(b, port);
  PutU16(b, static_cast<std::uint16_t>(8 + payload.size()));
  PutU16(b, 0);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// GRE with a sequence number, ERSPAN type II of `session`, then `frame`.
inline Bytes ErspanII(std::uint16_t session, std::uint32_t sequence,
                      const Bytes& frame) {
  Bytes b;
  PutU16(b, 0x1000);  // S: a sequence number
  PutU16(b, 0x88BE);
  PutU32(b, sequence);
  PutU16(b, 0x1000);  // version 1, VLAN 0
  PutU16(b, session & 0x03FF);
  PutU32(b, 0);
  b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

// VXLAN of `vni`, then `frame` (a UDP payload).
inline Bytes VxlanOf(std::uint32_t vni, const Bytes& frame) {
  Bytes b{0x08, 0, 0, 0};
  PutU32(b, vni << 8);
  b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

}  // namespace testing_support
