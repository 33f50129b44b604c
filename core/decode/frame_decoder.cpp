#include "frame_decoder.h"

namespace standora {
namespace {

constexpr std::uint16_t kIpv4 = 0x0800;
constexpr std::uint16_t kIpv6 = 0x86DD;
constexpr std::uint16_t kArp = 0x0806;
constexpr std::uint8_t kIcmpv6 = 58;
constexpr std::uint8_t kUdp = 17;
constexpr std::uint8_t kProtocol112 = 112;  // VRRP and CARP

std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

FrameResult Udp(const std::uint8_t* p, std::size_t n, const IpAddress& source,
                const IpAddress& destination, FramePayload& out) {
  if (n < 8) return FrameResult::Truncated;
  const std::uint16_t port = U16(p + 2);
  const std::size_t udpLength = U16(p + 4);
  if (udpLength < 8) return FrameResult::Other;
  if (udpLength > n) return FrameResult::Truncated;
  const Channel channels[] = {Channel::V1Ipv4, Channel::V2Ipv4,
                              Channel::V2Ipv6, Channel::GlbpIpv4,
                              Channel::GlbpIpv6};
  for (Channel c : channels) {
    if (destination == ChannelGroup(c) && port == ChannelPort(c)) {
      out.channel = c;
      out.source = source;
      out.data = p + 8;
      out.length = udpLength - 8;
      return FrameResult::Udp;
    }
  }
  return FrameResult::Other;
}

FrameResult Protocol112(const std::uint8_t* p, std::size_t n, Family family,
                        std::uint8_t hopLimit, const IpAddress& source,
                        const IpAddress& destination, FramePayload& out) {
  out.channel =
      family == Family::Ipv4 ? Channel::Ip112Ipv4 : Channel::Ip112Ipv6;
  out.source = source;
  out.data = p;
  out.length = n;
  out.ip = IpHeaderFacts{family, hopLimit, source, destination};
  return FrameResult::Ip112;
}

FrameResult Ipv4(const std::uint8_t* p, std::size_t n, FramePayload& out) {
  if (n < 20) return FrameResult::Truncated;
  if ((p[0] >> 4) != 4) return FrameResult::Other;
  const std::size_t header = (p[0] & 0x0F) * 4u;
  const std::size_t total = U16(p + 2);
  if (header < 20 || total < header) return FrameResult::Other;
  if (total > n) return FrameResult::Truncated;
  if (p[9] != kUdp && p[9] != kProtocol112) return FrameResult::Other;
  const std::uint16_t fragment = U16(p + 6);
  if ((fragment & 0x2000) != 0 || (fragment & 0x1FFF) != 0) {
    return FrameResult::Fragment;
  }
  if (p[9] == kProtocol112) {
    return Protocol112(p + header, total - header, Family::Ipv4, p[8],
                       IpAddress::V4(p + 12), IpAddress::V4(p + 16), out);
  }
  return Udp(p + header, total - header, IpAddress::V4(p + 12),
             IpAddress::V4(p + 16), out);
}

FrameResult Ipv6(const std::uint8_t* p, std::size_t n, FramePayload& out) {
  if (n < 40) return FrameResult::Truncated;
  if ((p[0] >> 4) != 6) return FrameResult::Other;
  const std::size_t payload = U16(p + 4);
  if (40 + payload > n) return FrameResult::Truncated;
  std::uint8_t next = p[6];
  std::size_t at = 40;
  const std::size_t end = 40 + payload;
  // Hop-by-hop, routing and destination options are skipped by length.
  while (next == 0 || next == 43 || next == 60) {
    if (at + 2 > end) return FrameResult::Truncated;
    const std::size_t length = (p[at + 1] + 1u) * 8u;
    if (at + length > end) return FrameResult::Truncated;
    next = p[at];
    at += length;
  }
  if (next == 44) return FrameResult::Fragment;
  if (next == kIcmpv6) {
    // Router (134) and Neighbor (136) Advertisements; the rest of ICMPv6
    // is nothing this program follows.
    if (at + 1 > end || (p[at] != 134 && p[at] != 136)) {
      return FrameResult::Other;
    }
    out.data = p + at;
    out.length = end - at;
    out.source = IpAddress::V6(p + 8);
    out.ip = IpHeaderFacts{Family::Ipv6, p[7], IpAddress::V6(p + 8),
                           IpAddress::V6(p + 24)};
    return FrameResult::Icmpv6;
  }
  if (next == kProtocol112) {
    return Protocol112(p + at, end - at, Family::Ipv6, p[7],
                       IpAddress::V6(p + 8), IpAddress::V6(p + 24), out);
  }
  if (next != kUdp) return FrameResult::Other;
  return Udp(p + at, end - at, IpAddress::V6(p + 8), IpAddress::V6(p + 24),
             out);
}

FrameResult Ip(std::uint16_t type, const std::uint8_t* p, std::size_t n,
               FramePayload& out) {
  if (type == kIpv4) return Ipv4(p, n, out);
  if (type == kIpv6) return Ipv6(p, n, out);
  if (type == kArp) {
    out.data = p;
    out.length = n;
    return FrameResult::Arp;
  }
  return FrameResult::Other;
}

// A Linux cooked header's link-layer address: a MAC when it is 6 bytes.
void CookedMac(const std::uint8_t* address, std::size_t width,
               FramePayload& out) {
  if (width != 6) return;
  out.hasMac = true;
  for (std::size_t i = 0; i < 6; ++i) out.mac[i] = address[i];
}

}  // namespace

FrameResult DecodeFrame(LinkType link, const std::uint8_t* p, std::size_t n,
                        FramePayload& out) {
  out.hasMac = false;
  switch (link) {
    case LinkType::Ethernet: {
      if (n < 14) return FrameResult::Truncated;
      out.hasMac = true;
      for (std::size_t i = 0; i < 6; ++i) out.mac[i] = p[6 + i];
      std::size_t at = 12;
      std::uint16_t type = U16(p + at);
      // 802.1Q, 802.1ad and the older 0x9100 tags, stacked.
      while (type == 0x8100 || type == 0x88A8 || type == 0x9100) {
        at += 4;
        if (at + 2 > n) return FrameResult::Truncated;
        type = U16(p + at);
      }
      return Ip(type, p + at + 2, n - at - 2, out);
    }
    case LinkType::RawIp:
      if (n < 1) return FrameResult::Truncated;
      return Ip((p[0] >> 4) == 6 ? kIpv6 : kIpv4, p, n, out);
    case LinkType::LinuxCooked:
      if (n < 16) return FrameResult::Truncated;
      CookedMac(p + 6, U16(p + 4), out);
      return Ip(U16(p + 14), p + 16, n - 16, out);
    case LinkType::LinuxCooked2:
      if (n < 20) return FrameResult::Truncated;
      CookedMac(p + 12, p[11], out);
      return Ip(U16(p), p + 20, n - 20, out);
    case LinkType::BsdLoopback: {
      if (n < 4) return FrameResult::Truncated;
      // The family in the capturing host's order: 2 is IPv4; IPv6 is 10,
      // 24, 28 or 30 depending on the system.
      const std::uint32_t le = p[0] | (p[1] << 8) | (p[2] << 16) |
                               (static_cast<std::uint32_t>(p[3]) << 24);
      const std::uint32_t be = (static_cast<std::uint32_t>(p[0]) << 24) |
                               (p[1] << 16) | (p[2] << 8) | p[3];
      const std::uint32_t family = le < 256 ? le : be;
      const std::uint16_t type = family == 2 ? kIpv4 : kIpv6;
      if (family != 2 && family != 10 && family != 24 && family != 28 &&
          family != 30) {
        return FrameResult::Other;
      }
      return Ip(type, p + 4, n - 4, out);
    }
  }
  return FrameResult::Other;
}

}  // namespace standora
