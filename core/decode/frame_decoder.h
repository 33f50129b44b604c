// Finds the HSRP or GLBP datagram, or the VRRP or CARP message, in a captured
// frame, and what hosts are told beside them (ARP, ICMPv6 Neighbor and
// Router Advertisements): through the link layer (Ethernet with its VLAN
// tags, raw IP, Linux cooked headers v1 and v2, BSD loopback), the IPv4 or
// IPv6 header and, for HSRP and GLBP, the UDP header, each length checked
// before it is read. A frame a switch mirrored (ERSPAN and Ethernet over
// GRE, VXLAN, TZSP) is opened and its inner frame read the same way, once:
// a mirror inside a mirror is dropped. The frame's segment (its tags, its
// mirror session) is told with what it holds. HSRP and GLBP datagrams are taken only when sent to one of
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
#include "segment_path.h"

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
  // The VLAN tags of the frame (of the inner one, for a mirror) and the
  // mirror session that brought it.
  SegmentPath segment;
  // ERSPAN type III: the switch's time stamp and its unit (0: none told).
  std::uint32_t mirrorTimestamp = 0;
  std::uint32_t mirrorTimestampUnitNs = 0;
  // FrameResult::Dropped: why.
  FrameDrop drop = FrameDrop::None;
};

// The UDP ports mirrors are taken from (0: none); GRE mirrors are always
// taken.
struct MirrorPorts {
  std::uint16_t vxlan = 4789;
  std::uint16_t tzsp = 37008;
  // One more of each, as the user names (a switch configured so).
  std::uint16_t otherVxlan = 0;
  std::uint16_t otherTzsp = 0;
};

enum class MirrorTransport : std::uint8_t { Gre, Vxlan, Tzsp };

enum class FrameResult : std::uint8_t {
  Udp,        // `out` holds an HSRP or GLBP datagram and its channel
  Ip112,      // `out` holds a VRRP or CARP message and its IP header facts
  Arp,        // `out` holds an ARP message
  Icmpv6,     // `out` holds a Neighbor or Router Advertisement and its IP
              // header facts
  Other,      // a frame of something else, or to another address or port
  Fragment,   // an IP fragment: not reassembled
  Truncated,  // a header runs past the captured bytes
  Dropped,    // its tags or its mirror's headers refused: `out.drop` says why
};

FrameResult DecodeFrame(LinkType link, const std::uint8_t* frame,
                        std::size_t length, FramePayload& out,
                        const MirrorPorts& ports = MirrorPorts());

// A mirror's message as a socket hands it, without the IP header (a UDP
// payload; GRE from an IPv6 raw socket) from `source`.
FrameResult DecodeMirror(MirrorTransport transport, const IpAddress& source,
                         const std::uint8_t* message, std::size_t length,
                         FramePayload& out);

}  // namespace standora
