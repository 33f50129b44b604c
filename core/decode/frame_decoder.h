// Finds the HSRP or GLBP datagram, or the VRRP or CARP message, in a captured
// frame, and what hosts are told beside them (ARP, ICMPv6 Neighbor and
// Router Advertisements): through the link layer (Ethernet with any number of VLAN tags, raw
// IP, Linux cooked headers v1 and v2, BSD loopback), the IPv4 or IPv6
// header and, for HSRP and GLBP, the UDP header, each length checked before
// it is read. HSRP and GLBP datagrams are taken only when sent to one of
// their groups on their port; IP protocol 112 whatever its destination (a capture from a
// mirror port holds the unicast advertisements of peers configured so),
// with what its IP header said for the decoder's checks. Fragments are not
// reassembled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_packet.h"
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
  // The UDP payload (HSRP) or the IP payload (protocol 112), inside the
  // frame.
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  IpHeaderFacts ip;  // protocol 112, ICMPv6
  // The frame's source MAC, where its link layer names one (Ethernet, a
  // Linux cooked header of an Ethernet interface).
  bool hasMac = false;
  Identifier mac{};
};

enum class FrameResult : std::uint8_t {
  Udp,        // `out` holds an HSRP or GLBP datagram and its channel
  Ip112,      // `out` holds a VRRP or CARP message and its IP header facts
  Arp,        // `out` holds an ARP message
  Icmpv6,     // `out` holds a Neighbor or Router Advertisement and its IP
              // header facts
  Other,      // a frame of something else, or to another address or port
  Fragment,   // an IP fragment: not reassembled
  Truncated,  // a header runs past the captured bytes
};

FrameResult DecodeFrame(LinkType link, const std::uint8_t* frame,
                        std::size_t length, FramePayload& out);

}  // namespace standora
