// What hosts are told, built from the fields senders fill in, for tests
// and benchmarks: ARP messages and ICMPv6 Neighbor and Router
// Advertisements (with their checksums), and the IPv6 header around them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vrrp_forms.h"

namespace testing_support {

using Mac = std::array<std::uint8_t, 6>;

struct ArpFields {
  std::uint16_t hardware = 1;     // Ethernet
  std::uint16_t protocol = 0x0800;
  std::uint8_t hardwareLength = 6;
  std::uint8_t protocolLength = 4;
  std::uint16_t op = 2;  // 1 request, 2 reply
  Mac senderMac{0x00, 0x00, 0x5e, 0x00, 0x01, 0x0a};
  std::array<std::uint8_t, 4> sender{192, 0, 2, 1};
  Mac targetMac{};
  std::array<std::uint8_t, 4> target{192, 0, 2, 50};
};

inline Bytes Arp(const ArpFields& f) {
  Bytes b;
  PutU16(b, f.hardware);
  PutU16(b, f.protocol);
  b.push_back(f.hardwareLength);
  b.push_back(f.protocolLength);
  PutU16(b, f.op);
  b.insert(b.end(), f.senderMac.begin(), f.senderMac.end());
  b.insert(b.end(), f.sender.begin(), f.sender.end());
  b.insert(b.end(), f.targetMac.begin(), f.targetMac.end());
  b.insert(b.end(), f.target.begin(), f.target.end());
  return b;
}

// A gratuitous ARP: a request for the sender's own address.
inline ArpFields Gratuitous(std::array<std::uint8_t, 4> address, Mac mac) {
  ArpFields f;
  f.op = 1;
  f.sender = address;
  f.target = address;
  f.senderMac = mac;
  return f;
}

// A Neighbor Discovery option: type, length in 8-byte units, `data`
// padded to fill them.
inline Bytes NdOption(std::uint8_t type, const Bytes& data,
                      int units = -1) {
  const std::size_t n = units >= 0 ? static_cast<std::size_t>(units)
                                   : (data.size() + 2 + 7) / 8;
  Bytes b{type, static_cast<std::uint8_t>(n)};
  b.insert(b.end(), data.begin(), data.end());
  while (b.size() < n * 8) b.push_back(0);
  return b;
}

inline Bytes LinkLayerOption(std::uint8_t type, const Mac& mac) {
  return NdOption(type, Bytes(mac.begin(), mac.end()));
}

inline Bytes PrefixOption(const std::array<std::uint8_t, 16>& prefix,
                          std::uint8_t length, std::uint32_t valid,
                          std::uint32_t preferred) {
  Bytes d{length, 0xc0};  // on-link, autonomous
  PutU32(d, valid);
  PutU32(d, preferred);
  PutU32(d, 0);
  d.insert(d.end(), prefix.begin(), prefix.end());
  return NdOption(3, d);
}

struct NeighborAdvertFields {
  bool router = true, solicited = false, override = true;
  std::array<std::uint8_t, 16> target = LinkLocal(1);
  Bytes options;
};

inline Bytes NeighborAdvertBody(const NeighborAdvertFields& f) {
  Bytes b{136, 0, 0, 0};
  b.push_back(static_cast<std::uint8_t>((f.router ? 0x80 : 0) |
                                        (f.solicited ? 0x40 : 0) |
                                        (f.override ? 0x20 : 0)));
  b.insert(b.end(), 3, 0);
  b.insert(b.end(), f.target.begin(), f.target.end());
  b.insert(b.end(), f.options.begin(), f.options.end());
  return b;
}

struct RouterAdvertFields {
  std::uint8_t hopLimit = 64;
  std::uint8_t flags = 0x08;  // preference high (01 in bits 4-3)
  std::uint16_t lifetimeS = 1800;
  Bytes options;
};

inline Bytes RouterAdvertBody(const RouterAdvertFields& f) {
  Bytes b{134, 0, 0, 0, f.hopLimit, f.flags};
  PutU16(b, f.lifetimeS);
  PutU32(b, 0);  // reachable time
  PutU32(b, 0);  // retransmit timer
  b.insert(b.end(), f.options.begin(), f.options.end());
  return b;
}

inline const std::array<std::uint8_t, 16> kAllNodes = {
    0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// The ICMPv6 message `body` with its checksum from `source` to
// `destination` (`sum` false: a wrong one).
inline Bytes Icmpv6(const std::array<std::uint8_t, 16>& source,
                    const std::array<std::uint8_t, 16>& destination,
                    Bytes body, bool sum = true) {
  const std::uint16_t c = InternetChecksum(
      PseudoHeader(Bytes(source.begin(), source.end()),
                   Bytes(destination.begin(), destination.end()), body.size(),
                   58),
      body);
  const std::uint16_t v = sum ? c : static_cast<std::uint16_t>(c ^ 0x0101);
  body[2] = static_cast<std::uint8_t>(v >> 8);
  body[3] = static_cast<std::uint8_t>(v);
  return body;
}

// An IPv6 header with next header 58 around `icmp`.
inline Bytes Ipv6Icmp(const std::array<std::uint8_t, 16>& source,
                      const std::array<std::uint8_t, 16>& destination,
                      const Bytes& icmp, std::uint8_t hopLimit = 255) {
  Bytes b{0x60, 0, 0, 0};
  PutU16(b, static_cast<std::uint16_t>(icmp.size()));
  b.push_back(58);
  b.push_back(hopLimit);
  b.insert(b.end(), source.begin(), source.end());
  b.insert(b.end(), destination.begin(), destination.end());
  b.insert(b.end(), icmp.begin(), icmp.end());
  return b;
}

}  // namespace testing_support
