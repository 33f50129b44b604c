// ARP over Ethernet for IPv4 (RFC 826): a reply, or a request whose sender
// and target address are the same (gratuitous), claims the sender's address
// for the sender's MAC. Any other request, a probe from 0.0.0.0 and other
// operations are read and passed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link_frame.h"

namespace standora {

// `bytes` is the ARP message (after the Ethernet type 0x0806).
void DecodeArp(const std::uint8_t* bytes, std::size_t length, LinkFrame& out);

}  // namespace standora
