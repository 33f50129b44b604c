#include "channel.h"

namespace standora {

IpAddress ChannelGroup(Channel channel) {
  static constexpr std::uint8_t kV1[4] = {224, 0, 0, 2};
  static constexpr std::uint8_t kV2[4] = {224, 0, 0, 102};
  static constexpr std::uint8_t kV6[16] = {0xff, 0x02, 0, 0, 0, 0, 0, 0,
                                           0,    0,    0, 0, 0, 0, 0, 0x66};
  static constexpr std::uint8_t kVrrp4[4] = {224, 0, 0, 18};
  static constexpr std::uint8_t kVrrp6[16] = {0xff, 0x02, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0, 0, 0, 0, 0, 0x12};
  switch (channel) {
    case Channel::V1Ipv4:
      return IpAddress::V4(kV1);
    case Channel::V2Ipv4:
    case Channel::GlbpIpv4:  // the same group, another port
      return IpAddress::V4(kV2);
    case Channel::V2Ipv6:
    case Channel::GlbpIpv6:
      return IpAddress::V6(kV6);
    case Channel::Ip112Ipv4:
      return IpAddress::V4(kVrrp4);
    case Channel::Ip112Ipv6:
      return IpAddress::V6(kVrrp6);
    case Channel::HostFrames:
      break;
  }
  return IpAddress();
}

std::uint16_t ChannelPort(Channel channel) {
  if (IsIp112(channel) || IsLinkLayer(channel)) return 0;
  if (IsGlbp(channel)) return 3222;
  return channel == Channel::V2Ipv6 ? 2029 : 1985;
}

std::uint8_t ChannelIpProtocol(Channel channel) {
  if (IsLinkLayer(channel)) return 0;
  return IsIp112(channel) ? 112 : 17;
}

const char* ChannelName(Channel channel) {
  switch (channel) {
    case Channel::V1Ipv4:
      return "HSRP version 1";
    case Channel::V2Ipv4:
      return "HSRP version 2 IPv4";
    case Channel::V2Ipv6:
      return "HSRP version 2 IPv6";
    case Channel::Ip112Ipv4:
      return "VRRP and CARP IPv4";
    case Channel::Ip112Ipv6:
      return "VRRP and CARP IPv6";
    case Channel::GlbpIpv4:
      return "GLBP IPv4";
    case Channel::GlbpIpv6:
      return "GLBP IPv6";
    case Channel::HostFrames:
      return "ARP and Neighbor Discovery";
  }
  return "";
}

}  // namespace standora
