// Finds the HSRP datagram in a captured frame: through the link layer
// (Ethernet with any number of VLAN tags, raw IP, Linux cooked headers v1
// and v2, BSD loopback), the IPv4 or IPv6 header and the UDP header, each
// length checked before it is read. Only datagrams sent to one of the HSRP
// groups on its port are taken; fragments are not reassembled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hsrp_decoder.h"
#include "ip_address.h"

namespace standora {

enum class LinkType : std::uint8_t {
  Ethernet,      // Ethernet II, 802.1Q / 802.1ad tags
  RawIp,         // the IP header first
  LinuxCooked,   // Linux "cooked" header, 16 bytes
  LinuxCooked2,  // its second version, 20 bytes
  BsdLoopback,   // 4-byte address family, host byte order
};

struct FramePayload {
  Channel channel = Channel::V1Ipv4;
  IpAddress source;
  const std::uint8_t* data = nullptr;  // the UDP payload, inside the frame
  std::size_t length = 0;
};

enum class FrameResult : std::uint8_t {
  Hsrp,       // `out` holds the datagram
  NotHsrp,    // a frame of something else, or to another address or port
  Fragment,   // an IP fragment: not reassembled
  Truncated,  // a header runs past the captured bytes
};

FrameResult DecodeFrame(LinkType link, const std::uint8_t* frame,
                        std::size_t length, FramePayload& out);

}  // namespace standora
