#include "frame_decoder.h"

#include "gre_decoder.h"
#include "tzsp_decoder.h"
#include "vxlan_decoder.h"

namespace standora {
namespace {

constexpr std::uint16_t kIpv4 = 0x0800;
constexpr std::uint16_t kIpv6 = 0x86DD;
constexpr std::uint16_t kArp = 0x0806;
constexpr std::uint8_t kIcmpv6 = 58;
constexpr std::uint8_t kUdp = 17;
constexpr std::uint8_t kGre = 47;
constexpr std::uint8_t kProtocol112 = 112;  // VRRP and CARP

std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

bool IsTag(std::uint16_t type) {
  // 802.1Q, 802.1ad and the older 0x9100 tags, stacked.
  return type == 0x8100 || type == 0x88A8 || type == 0x9100;
}

// One frame's reading, through its layers into `out`.
class FrameReader {
 public:
  FrameReader(const MirrorPorts& ports, FramePayload& out)
      : ports_(ports), out_(out) {}

  FrameResult Link(LinkType link, const std::uint8_t* p, std::size_t n);
  FrameResult Ethernet(const std::uint8_t* p, std::size_t n);
  FrameResult Mirror(MirrorTransport transport, const IpAddress& source,
                     const std::uint8_t* p, std::size_t n);

 private:
  FrameResult Ip(std::uint16_t type, const std::uint8_t* p, std::size_t n);
  FrameResult Ipv4(const std::uint8_t* p, std::size_t n);
  FrameResult Ipv6(const std::uint8_t* p, std::size_t n);
  FrameResult Udp(const std::uint8_t* p, std::size_t n,
                  const IpAddress& source, const IpAddress& destination);
  FrameResult Protocol112(const std::uint8_t* p, std::size_t n,
                          Family family, std::uint8_t hopLimit,
                          const IpAddress& source,
                          const IpAddress& destination);
  FrameResult Drop(FrameDrop reason) {
    out_.drop = reason;
    return FrameResult::Dropped;
  }
  // A Linux cooked header's link-layer address: a MAC when it is 6 bytes.
  void CookedMac(const std::uint8_t* address, std::size_t width) {
    if (width != 6) return;
    out_.hasMac = true;
    for (std::size_t i = 0; i < 6; ++i) out_.mac[i] = address[i];
  }

  const MirrorPorts& ports_;
  FramePayload& out_;
};

FrameResult FrameReader::Udp(const std::uint8_t* p, std::size_t n,
                             const IpAddress& source,
                             const IpAddress& destination) {
  if (n < 8) return FrameResult::Truncated;
  const std::uint16_t port = U16(p + 2);
  const std::size_t udpLength = U16(p + 4);
  if (udpLength < 8) return FrameResult::Other;
  if (udpLength > n) return FrameResult::Truncated;
  const Channel channels[] = {Channel::V1Ipv4, Channel::V2Ipv4,
                              Channel::V2Ipv6, Channel::GlbpIpv4,
                              Channel::GlbpIpv6};
  for (Channel c : channels) {
    if (port == ChannelPort(c) && destination == ChannelGroup(c)) {
      out_.channel = c;
      out_.source = source;
      out_.data = p + 8;
      out_.length = udpLength - 8;
      return FrameResult::Udp;
    }
  }
  if (port != 0 && (port == ports_.vxlan || port == ports_.otherVxlan)) {
    return Mirror(MirrorTransport::Vxlan, source, p + 8, udpLength - 8);
  }
  if (port != 0 && (port == ports_.tzsp || port == ports_.otherTzsp)) {
    return Mirror(MirrorTransport::Tzsp, source, p + 8, udpLength - 8);
  }
  return FrameResult::Other;
}

FrameResult FrameReader::Protocol112(const std::uint8_t* p, std::size_t n,
                                     Family family, std::uint8_t hopLimit,
                                     const IpAddress& source,
                                     const IpAddress& destination) {
  out_.channel =
      family == Family::Ipv4 ? Channel::Ip112Ipv4 : Channel::Ip112Ipv6;
  out_.source = source;
  out_.data = p;
  out_.length = n;
  out_.ip = IpHeaderFacts{family, hopLimit, source, destination};
  return FrameResult::Ip112;
}

FrameResult FrameReader::Ipv4(const std::uint8_t* p, std::size_t n) {
  if (n < 20) return FrameResult::Truncated;
  if ((p[0] >> 4) != 4) return FrameResult::Other;
  const std::size_t header = (p[0] & 0x0F) * 4u;
  const std::size_t total = U16(p + 2);
  if (header < 20 || total < header) return FrameResult::Other;
  if (total > n) return FrameResult::Truncated;
  if (p[9] != kUdp && p[9] != kProtocol112 && p[9] != kGre) {
    return FrameResult::Other;
  }
  const std::uint16_t fragment = U16(p + 6);
  if ((fragment & 0x2000) != 0 || (fragment & 0x1FFF) != 0) {
    return FrameResult::Fragment;
  }
  const IpAddress source = IpAddress::V4(p + 12);
  if (p[9] == kProtocol112) {
    return Protocol112(p + header, total - header, Family::Ipv4, p[8], source,
                       IpAddress::V4(p + 16));
  }
  if (p[9] == kGre) {
    return Mirror(MirrorTransport::Gre, source, p + header, total - header);
  }
  return Udp(p + header, total - header, source, IpAddress::V4(p + 16));
}

FrameResult FrameReader::Ipv6(const std::uint8_t* p, std::size_t n) {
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
  const IpAddress source = IpAddress::V6(p + 8);
  if (next == kIcmpv6) {
    // Router (134) and Neighbor (136) Advertisements; the rest of ICMPv6
    // is nothing this program follows.
    if (at + 1 > end || (p[at] != 134 && p[at] != 136)) {
      return FrameResult::Other;
    }
    out_.data = p + at;
    out_.length = end - at;
    out_.source = source;
    out_.ip = IpHeaderFacts{Family::Ipv6, p[7], source, IpAddress::V6(p + 24)};
    return FrameResult::Icmpv6;
  }
  if (next == kProtocol112) {
    return Protocol112(p + at, end - at, Family::Ipv6, p[7], source,
                       IpAddress::V6(p + 24));
  }
  if (next == kGre) {
    return Mirror(MirrorTransport::Gre, source, p + at, end - at);
  }
  if (next != kUdp) return FrameResult::Other;
  return Udp(p + at, end - at, source, IpAddress::V6(p + 24));
}

FrameResult FrameReader::Ip(std::uint16_t type, const std::uint8_t* p,
                            std::size_t n) {
  if (type == kIpv4) return Ipv4(p, n);
  if (type == kIpv6) return Ipv6(p, n);
  if (type == kArp) {
    out_.data = p;
    out_.length = n;
    return FrameResult::Arp;
  }
  return FrameResult::Other;
}

FrameResult FrameReader::Ethernet(const std::uint8_t* p, std::size_t n) {
  if (n < 14) return FrameResult::Truncated;
  out_.hasMac = true;
  for (std::size_t i = 0; i < 6; ++i) out_.mac[i] = p[6 + i];
  SegmentPath& segment = out_.segment;
  std::size_t at = 12;
  std::uint16_t type = U16(p + at);
  while (IsTag(type)) {
    if (at + 6 > n) return FrameResult::Truncated;
    // VLAN 0 only carries a priority: the frame is the untagged one's.
    const std::uint16_t vlan = U16(p + at + 2) & 0x0FFF;
    if (vlan != 0) {
      if (segment.tagCount == kMostVlanTags) return Drop(FrameDrop::VlanTags);
      segment.tags[segment.tagCount++] = vlan;
    }
    at += 4;
    type = U16(p + at);
  }
  return Ip(type, p + at + 2, n - at - 2);
}

FrameResult FrameReader::Mirror(MirrorTransport transport,
                                const IpAddress& source,
                                const std::uint8_t* p, std::size_t n) {
  SegmentPath& segment = out_.segment;
  if (segment.mirror != MirrorKind::None) return Drop(FrameDrop::Nested);
  MirrorFrame mirror;
  FrameDrop drop = FrameDrop::None;
  switch (transport) {
    case MirrorTransport::Gre:
      drop = DecodeGre(p, n, mirror);
      break;
    case MirrorTransport::Vxlan:
      drop = DecodeVxlan(p, n, mirror);
      break;
    case MirrorTransport::Tzsp:
      drop = DecodeTzsp(p, n, mirror);
      break;
  }
  if (drop != FrameDrop::None) return Drop(drop);
  if (mirror.frame == nullptr) return FrameResult::Other;
  // The transport's own tags name no segment: the inner frame's do.
  segment.mirror = mirror.kind;
  segment.mirrorSource = source;
  segment.hasSession = mirror.hasSession;
  segment.session = mirror.session;
  segment.tagCount = 0;
  if (mirror.hasTimestamp) {
    out_.mirrorTimestamp = mirror.timestamp;
    out_.mirrorTimestampUnitNs = mirror.timestampUnitNs;
  }
  return Ethernet(mirror.frame, mirror.length);
}

FrameResult FrameReader::Link(LinkType link, const std::uint8_t* p,
                              std::size_t n) {
  switch (link) {
    case LinkType::Ethernet:
      return Ethernet(p, n);
    case LinkType::RawIp:
      if (n < 1) return FrameResult::Truncated;
      return Ip((p[0] >> 4) == 6 ? kIpv6 : kIpv4, p, n);
    case LinkType::LinuxCooked:
      if (n < 16) return FrameResult::Truncated;
      CookedMac(p + 6, U16(p + 4));
      return Ip(U16(p + 14), p + 16, n - 16);
    case LinkType::LinuxCooked2:
      if (n < 20) return FrameResult::Truncated;
      CookedMac(p + 12, p[11]);
      return Ip(U16(p), p + 20, n - 20);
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
      return Ip(type, p + 4, n - 4);
    }
  }
  return FrameResult::Other;
}

void Reset(FramePayload& out) {
  out.hasMac = false;
  out.segment.mirror = MirrorKind::None;
  out.segment.hasSession = false;
  out.segment.tagCount = 0;
  out.mirrorTimestampUnitNs = 0;
  out.drop = FrameDrop::None;
}

}  // namespace

FrameResult DecodeFrame(LinkType link, const std::uint8_t* p, std::size_t n,
                        FramePayload& out, const MirrorPorts& ports) {
  Reset(out);
  return FrameReader(ports, out).Link(link, p, n);
}

FrameResult DecodeMirror(MirrorTransport transport, const IpAddress& source,
                         const std::uint8_t* message, std::size_t length,
                         FramePayload& out) {
  Reset(out);
  const MirrorPorts ports;
  return FrameReader(ports, out).Mirror(transport, source, message, length);
}

}  // namespace standora
