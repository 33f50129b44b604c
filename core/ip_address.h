// An IPv4 or IPv6 address as it travels on the wire, and its usual text.
// Plain bytes, no socket header: the core names no platform type.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace standora {

enum class Family : std::uint8_t { Ipv4, Ipv6 };

struct IpAddress {
  Family family = Family::Ipv4;
  // Network byte order. IPv4 uses the first four bytes; the rest are zero.
  std::array<std::uint8_t, 16> bytes{};

  static IpAddress V4(const std::uint8_t* wire);
  static IpAddress V6(const std::uint8_t* wire);
  // From a 32-bit value held in network byte order (as sockets give it).
  static IpAddress FromNetworkOrder(std::uint32_t networkOrder);

  // All bytes zero: a router that has not learnt the address sends this.
  bool IsUnspecified() const;

  // Compared as two words: routers are looked up by address per hello.
  bool operator==(const IpAddress& o) const {
    std::uint64_t a[2], b[2];
    std::memcpy(a, bytes.data(), sizeof a);
    std::memcpy(b, o.bytes.data(), sizeof b);
    return family == o.family && a[0] == b[0] && a[1] == b[1];
  }
  bool operator!=(const IpAddress& o) const { return !(*this == o); }
  bool operator<(const IpAddress& o) const {
    return family != o.family ? family < o.family : bytes < o.bytes;
  }
};

// Dotted decimal for IPv4; for IPv6 the text RFC 5952 recommends (lower
// case, leading zeros dropped, the longest run of two or more zero groups,
// the first of equals, written "::"; IPv4-mapped addresses end in dotted
// decimal).
std::string ToText(const IpAddress& address);
// The same text, appended to `out`.
void AppendText(std::string& out, const IpAddress& address);

// "ipv4" or "ipv6".
const char* FamilyName(Family family);

}  // namespace standora
