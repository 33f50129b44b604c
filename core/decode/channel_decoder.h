// The decoder of each channel: HSRP's, GLBP's, and for IP protocol 112
// VRRP's or CARP's by the message's form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channel.h"
#include "decoded_packet.h"

namespace standora {

// `ip` is what the IP header said (the protocol 112 decoders check it).
void DecodeOnChannel(Channel channel, const std::uint8_t* bytes,
                     std::size_t length, const IpHeaderFacts& ip,
                     DecodedPacket& out);

}  // namespace standora
