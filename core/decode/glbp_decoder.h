// Decoding of GLBP messages (UDP 3222, to 224.0.0.102 or ff02::66) into a
// hello record with the router's forwarders. Never reads past the
// datagram; one that breaks its form is rejected whole, with the reason.
//
// A 12-byte header: 0 version (1) 1 reserved 2 group (u16) 4 reserved (2)
// 6 the sender's owner id (6, a MAC address); then TLVs, each a type byte
// and a length byte that counts those two as well. Offsets from the TLV's
// start:
//   type 1 hello: 2 reserved 3 virtual gateway state (4 listen, 8 speak,
//     16 standby, 32 active; other codes kept as sent) 4 reserved
//     5 priority 6 reserved (2) 8 hello time ms (u32) 12 hold time ms (u32)
//     16 redirect s (u16) 18 forwarder timeout s (u16) 20 reserved (2)
//     22 address type (1 IPv4, 2 IPv6) 23 address length 24 the virtual
//     address (none when the length is 0: the router has not learned it)
//   type 2 a forwarder: 2 number (1-4, each once in a message) 3 state (4
//     listen, 32 active; others kept)
//     4 reserved 5 priority 6 weight 7 reserved (7) 14 virtual MAC (6)
//   type 3 authentication: 2 type (0 none, 1 text, 2 MD5 string, 3 MD5 key
//     chain) 3 length of what follows, then the text, the digest, or a key
//     index (u32) and the digest.
// Other TLV types are passed over by their length. The first hello TLV
// counts; a message without one names no state and is rejected.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channel.h"
#include "decoded_packet.h"

namespace standora {

// Decodes the datagram's `length` bytes heard on `channel` (GlbpIpv4 or
// GlbpIpv6: the virtual address must be of its family). `out` is reused.
void DecodeGlbpPacket(const std::uint8_t* bytes, std::size_t length,
                      Channel channel, DecodedPacket& out);

}  // namespace standora
