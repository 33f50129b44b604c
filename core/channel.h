// Where a datagram arrived: the group it was sent to and how (a UDP port,
// or IP protocol 112 for VRRP and CARP, read from the IP layer).
#pragma once

#include <cstdint>

#include "ip_address.h"

namespace standora {

enum class Channel : std::uint8_t {
  V1Ipv4,       // HSRP version 1: 224.0.0.2, UDP 1985
  V2Ipv4,       // HSRP version 2: 224.0.0.102, UDP 1985
  V2Ipv6,       // HSRP version 2: ff02::66, UDP 2029
  Ip112Ipv4,    // VRRP and CARP: 224.0.0.18, IP protocol 112
  Ip112Ipv6,    // VRRP and CARP: ff02::12, IP protocol 112
  GlbpIpv4,     // GLBP: 224.0.0.102, UDP 3222
  GlbpIpv6,     // GLBP: ff02::66, UDP 3222
  // The interface's link layer: what hosts are told (ARP, Neighbor and
  // Router Advertisements) and the groups' messages with their senders'
  // MACs, whole frames. No group, no port.
  HostFrames,
};

// The group address of each channel, its UDP port (0 for protocol 112),
// its IP protocol (17, UDP, or 112), and its name for people ("HSRP version
// 1", "HSRP version 2 IPv4", "HSRP version 2 IPv6", "VRRP and CARP IPv4",
// "VRRP and CARP IPv6", "GLBP IPv4", "GLBP IPv6", "ARP and Neighbor
// Discovery").
IpAddress ChannelGroup(Channel channel);
std::uint16_t ChannelPort(Channel channel);
std::uint8_t ChannelIpProtocol(Channel channel);
const char* ChannelName(Channel channel);
// A channel of VRRP and CARP, read from the IP layer.
inline bool IsIp112(Channel channel) {
  return channel == Channel::Ip112Ipv4 || channel == Channel::Ip112Ipv6;
}
// The link layer's channel: a packet socket, CAP_NET_RAW as protocol 112.
inline bool IsLinkLayer(Channel channel) {
  return channel == Channel::HostFrames;
}
inline bool IsGlbp(Channel channel) {
  return channel == Channel::GlbpIpv4 || channel == Channel::GlbpIpv6;
}
// The address family a channel carries.
inline Family ChannelFamily(Channel channel) {
  return channel == Channel::V2Ipv6 || channel == Channel::Ip112Ipv6 ||
                 channel == Channel::GlbpIpv6
             ? Family::Ipv6
             : Family::Ipv4;
}

}  // namespace standora
