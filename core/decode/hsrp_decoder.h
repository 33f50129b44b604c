// Decoding of every form of HSRP that routers send, into protocol-neutral
// hello records. Never reads past the datagram; a datagram that breaks its
// form is rejected whole, with the reason.
//
// Version 1 (224.0.0.2, UDP 1985), offsets from the datagram's start:
//   0 version (0)  1 op code  2 state  3 hello s  4 hold s  5 priority
//   6 group  7 reserved  8..15 text authentication  16..19 virtual IP
//   then, optionally, TLVs (an MD5 Authentication TLV, 28 bytes).
// Op code 3 (advertise) is 16 bytes: 2 type (u16) 4 length (u16) 6 state
// 8 active groups (u16) 10 passive groups (u16); it names no group.
//
// Version 2 (224.0.0.102, UDP 1985; ff02::66, UDP 2029) is a sequence of
// TLVs (type u8, length u8, value), offsets from the TLV's start:
//   type 1 Group State, length 40: 2 version (2) 3 op code 4 state
//     5 IP version (4 or 6) 6 group (u16) 8 identifier (6) 14 priority (u32)
//     18 hello ms (u32) 22 hold ms (u32) 26 virtual IP (16)
//   type 2 Interface State, length 4: 2 active groups 4 passive groups
//   type 3 Text Authentication, length 8: 2 text
//   type 4 MD5 Authentication, length 28: 2 algorithm 3 padding 4 flags
//     6 sender's IPv4 address 10 key id (u32) 14 digest (16)
// Unknown TLVs are skipped by their length. All fields are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "channel.h"
#include "decoded_packet.h"
#include "hello_record.h"

namespace standora {


// Decodes the datagram's `length` bytes. `out` is reused: its hellos keep
// their storage from call to call, so the steady state allocates nothing.
void DecodeHsrpPacket(const std::uint8_t* bytes, std::size_t length,
                      Channel channel, DecodedPacket& out);

}  // namespace standora
