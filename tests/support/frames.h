// Captured frames around HSRP datagrams, for tests: Ethernet with VLAN
// tags, Linux cooked headers, raw IP; IPv4 and IPv6 with UDP.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hsrp_forms.h"

namespace testing_support {

inline Bytes Udp(std::uint16_t port, const Bytes& payload) {
  Bytes b;
  PutU16(b, port);
  PutU16(b, port);
  PutU16(b, static_cast<std::uint16_t>(8 + payload.size()));
  PutU16(b, 0);  // no checksum
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

inline Bytes Ipv4(std::array<std::uint8_t, 4> src,
                  std::array<std::uint8_t, 4> dst, const Bytes& udp,
                  std::uint16_t fragment = 0) {
  Bytes b{0x45, 0};
  PutU16(b, static_cast<std::uint16_t>(20 + udp.size()));
  PutU16(b, 0);
  PutU16(b, fragment);
  b.push_back(1);   // time to live
  b.push_back(17);  // UDP
  PutU16(b, 0);
  b.insert(b.end(), src.begin(), src.end());
  b.insert(b.end(), dst.begin(), dst.end());
  b.insert(b.end(), udp.begin(), udp.end());
  return b;
}

inline Bytes Ipv6(std::array<std::uint8_t, 16> src,
                  std::array<std::uint8_t, 16> dst, const Bytes& udp,
                  const Bytes& options = {}) {
  Bytes b{0x60, 0, 0, 0};
  PutU16(b, static_cast<std::uint16_t>(options.size() + udp.size()));
  b.push_back(options.empty() ? 17 : 0);  // UDP, or hop-by-hop first
  b.push_back(255);
  b.insert(b.end(), src.begin(), src.end());
  b.insert(b.end(), dst.begin(), dst.end());
  b.insert(b.end(), options.begin(), options.end());
  b.insert(b.end(), udp.begin(), udp.end());
  return b;
}

inline const std::array<std::uint8_t, 16> kAllHsrpV6 = {
    0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x66};

// The Ethernet type of `ip` when none is given: IPv4 or IPv6 by its
// version.
inline std::uint16_t TypeOf(const Bytes& ip, std::uint16_t type) {
  return type != 0 ? type : (ip[0] >> 4) == 6 ? 0x86DD : 0x0800;
}

// Ethernet II with `tags` 802.1Q tags (VLAN 10, 20, ...), from the MAC
// 00:00:0c:07:ac:01.
inline Bytes Ethernet(const Bytes& ip, int tags = 0, std::uint16_t type = 0) {
  Bytes b{0x01, 0x00, 0x5e, 0x00, 0x00, 0x02,
          0x00, 0x00, 0x0c, 0x07, 0xac, 0x01};
  for (int i = 0; i < tags; ++i) {
    PutU16(b, 0x8100);
    PutU16(b, static_cast<std::uint16_t>(10 * (i + 1)));
  }
  PutU16(b, TypeOf(ip, type));
  b.insert(b.end(), ip.begin(), ip.end());
  return b;
}

// Linux cooked header, version 1 (16 bytes).
inline Bytes Cooked(const Bytes& ip, std::uint16_t type = 0) {
  Bytes b{0, 1, 0, 1, 0, 6, 0, 0, 0x0c, 0x07, 0xac, 0x01, 0, 0};
  PutU16(b, TypeOf(ip, type));
  b.insert(b.end(), ip.begin(), ip.end());
  return b;
}

// Linux cooked header, version 2 (20 bytes).
inline Bytes Cooked2(const Bytes& ip, std::uint16_t type = 0) {
  Bytes b;
  PutU16(b, TypeOf(ip, type));
  PutU16(b, 0);
  PutU32(b, 3);  // interface index
  b.insert(b.end(), {0, 1, 0, 6, 0, 0, 0x0c, 0x07, 0xac, 0x01, 0, 0});
  b.insert(b.end(), ip.begin(), ip.end());
  return b;
}

}  // namespace testing_support
