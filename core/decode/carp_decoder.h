// Decoding of CARP advertisements (IP protocol 112, to 224.0.0.18 or
// ff02::12, as OpenBSD, FreeBSD and ucarp send them) into hello records.
// CARP shares VRRP's protocol number, group and first bytes; it is told
// apart by the form only it has: 36 bytes, version 2, type 1, an
// authentication length of 7 (words: the counter and the HMAC) where a
// VRRP message of 36 bytes counts 5 addresses.
//
// Offsets from the message's start (the IP payload):
//   0 version (high 4 bits: 2) and type (low 4 bits: 1)  1 virtual host id
//   2 advertisement skew (1/256 s)  3 authentication length (7)
//   4 demotion  5 advertisement base (s)  6 checksum (over the 36 bytes)
//   8 counter (8 bytes)  16 HMAC-SHA1 (20 bytes)
// The interval is base + skew/256 s; a backup takes over after three. CARP
// has no priority: the lowest skew (and demotion) masters. The TTL or hop
// limit must be 255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_packet.h"

namespace standora {

inline constexpr std::size_t kCarpSize = 36;

// The message has CARP's form (checks nothing else).
bool HasCarpForm(const std::uint8_t* bytes, std::size_t length);

// The CARP advertisement of `length` bytes under the IP header `ip`.
void DecodeCarpPacket(const std::uint8_t* bytes, std::size_t length,
                      const IpHeaderFacts& ip, DecodedPacket& out);

}  // namespace standora
