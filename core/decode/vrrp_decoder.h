// Decoding of VRRP advertisements (IP protocol 112, to 224.0.0.18 or
// ff02::12), version 2 (RFC 3768) and version 3 (RFC 9568), into hello
// records; and of whatever protocol 112 carries, which CARP shares. Never
// reads past the message; one that breaks its form, or did not come from
// this segment, is rejected whole with the reason.
//
// Offsets from the message's start (the IP payload):
//   0 version (high 4 bits: 2 or 3) and type (low 4 bits: 1, advertisement)
//   1 virtual router id (1-255)  2 priority (255 the address owner, 0 the
//   master leaving)  3 count of addresses
//   version 2: 4 authentication type  5 advertisement interval (s)
//   version 3: 4 reserved (4 bits) and maximum advertisement interval
//     (12 bits, centiseconds)
//   6 checksum  8 the addresses (4 bytes each; version 3 over IPv6: 16)
//   version 2 only: then 8 bytes of authentication data. Types: 0 none,
//   1 text, 2 IP authentication header, and 254, MD5 as some routers send
//   it: the 8 bytes zero, and after the message a block laid out as HSRP's
//   MD5 TLV: 0 type (254) 1 length (28) 2 algorithm 3 padding 4 flags
//   6 sender's IPv4 address 10 key id (u32) 14 digest (16).
// The checksum covers the message (version 2: the message, or with the MD5
// block too); in version 3 the IPv4 or IPv6 pseudo-header as well, which
// some older routers leave out over IPv4: accepted, and marked.
// The TTL or hop limit must be 255 (RFC 9568, 5.1.1.3 and 5.1.2.3).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_packet.h"

namespace standora {

inline constexpr std::uint8_t kIpProtocolVrrp = 112;

// The VRRP advertisement of `length` bytes under the IP header `ip`.
void DecodeVrrpPacket(const std::uint8_t* bytes, std::size_t length,
                      const IpHeaderFacts& ip, DecodedPacket& out);

// What IP protocol 112 carries: CARP when it has CARP's form (see
// carp_decoder.h), else VRRP. A CARP packet is never read as VRRP, nor a
// VRRP one as CARP.
void DecodeProtocol112(const std::uint8_t* bytes, std::size_t length,
                       const IpHeaderFacts& ip, DecodedPacket& out);

}  // namespace standora
