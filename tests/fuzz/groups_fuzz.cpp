// Fuzzes the decoder of every form and the group model behind it: a script
// of datagrams (any bytes, any channel, a few interfaces and sources), of
// captured frames (any link type, as a capture hands them to --read, or a
// remote mirror's message as its socket hands it; each on its segment),
// clock steps and ticks, with the model's bounds and invariants checked
// after every step; and VRRP and CARP advertisements (any bytes under any
// IP header) and GLBP messages through their decoders.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "arp_decoder.h"
#include "channel_decoder.h"
#include "nd_decoder.h"
#include "frame_decoder.h"
#include "group_model.h"
#include "segment_table.h"
#include "vrrp_decoder.h"

using namespace standora;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr GroupLimits kLimits{8, 4, 64};

void CheckModel(const GroupModel& m) {
  std::map<std::tuple<std::string, Protocol, int, Family>, std::size_t>
      perKind;
  for (std::size_t i = 0; i < m.GroupCount(); ++i) {
    const StandbyGroup& g = m.GroupAt(i);
    Check(g.routers.size() <= kLimits.maxRouters);
    Check(++perKind[{g.key.interface, g.key.protocol, g.key.version,
                     g.key.family}] <=
          kLimits.maxGroups);
    if (i > 0) Check(GroupKeyView(m.GroupAt(i - 1).key) < GroupKeyView(g.key));
    Check(m.RowOf(g.key) == static_cast<long>(i));
    if (g.hasActive) Check(g.Active() != nullptr);
    if (const Router* s = g.Standby()) Check(s->state == RouterState::Standby);
    // Forwarders in order, each once, four at most, each forwarded by a
    // router heard.
    Check(g.forwarders.size() <= 4);
    for (std::size_t f = 0; f < g.forwarders.size(); ++f) {
      if (f > 0) Check(g.forwarders[f - 1].number < g.forwarders[f].number);
      if (g.forwarders[f].hasActive) {
        Check(g.Find(g.forwarders[f].active) != nullptr);
      }
    }
  }
  // What the hosts were told: a few MACs an address, a few claims to
  // judge; default routers within their bounds, in order.
  for (std::size_t i = 0; i < m.GroupCount(); ++i) {
    const GroupAnswers& h = m.GroupAt(i).hosts;
    Check(h.suspects.size() <= kMostSuspectClaims);
    for (const AddressAnswers& a : h.answers) {
      Check(a.macs.size() <= kMacsPerAddress && !a.macs.empty());
      Check(m.GroupAt(i).HasVirtualAddress(a.address));
    }
  }
  Check(m.defaultRouters().size() <= DefaultRouterTable::kMostInAll);
  for (std::size_t r = 1; r < m.defaultRouters().size(); ++r) {
    const DefaultRouter& a = m.defaultRouters()[r - 1];
    const DefaultRouter& b = m.defaultRouters()[r];
    Check(a.interface < b.interface ||
          (a.interface == b.interface && a.advert.source < b.advert.source));
    Check(b.advert.lifetimeS > 0);
  }
  Check(m.events().size() <= kLimits.maxEvents);
  if (!m.events().empty()) {
    Check(m.events().back().sequence + 1 == m.nextSequence());
  }
}

// A decoded ARP or ND frame holds what its kind says.
void CheckLinkFrame(const LinkFrame& f) {
  if (f.kind == LinkFrame::Kind::Malformed) Check(f.reason != Malformed::None);
  if (f.kind == LinkFrame::Kind::Claim) {
    Check(f.claim.address.family == f.family);
  }
  if (f.kind == LinkFrame::Kind::Advert) {
    Check(f.family == Family::Ipv6);
    Check(f.advert.prefixes.size() <= kMaxAdvertisedPrefixes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider in(data, size);
  GroupModel model(kLimits);
  DecodedPacket packet;
  std::int64_t now = 0;
  const char* interfaces[] = {"eth0", "eth1"};

  LinkFrame hostFrame;
  SegmentTable segments(4);
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 8)) {
      case 0:
        now += in.ConsumeIntegralInRange<std::int64_t>(0, 20'000'000);  // µs
        model.Tick(now);
        break;
      case 7: {
        // From 192.0.2.2 or fe80::2 to the group, as routers send: the
        // checksums of the corpus's advertisements hold.
        static const std::uint8_t kV4From[4] = {192, 0, 2, 2};
        static const std::uint8_t kV4Group[4] = {224, 0, 0, 18};
        static const std::uint8_t kV6From[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0,
                                                 0,    0,    0, 0, 0, 0, 0, 2};
        static const std::uint8_t kV6Group[16] = {0xff, 0x02, 0, 0, 0, 0, 0, 0,
                                                  0,    0,    0, 0, 0, 0, 0, 0x12};
        IpHeaderFacts ip;
        ip.family = in.ConsumeBool() ? Family::Ipv6 : Family::Ipv4;
        const bool v6 = ip.family == Family::Ipv6;
        ip.source = v6 ? IpAddress::V6(kV6From) : IpAddress::V4(kV4From);
        ip.destination = v6 ? IpAddress::V6(kV6Group) : IpAddress::V4(kV4Group);
        ip.hopLimit = in.ConsumeBool() ? 255 : in.ConsumeIntegral<std::uint8_t>();
        const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(
            in.ConsumeIntegralInRange<std::size_t>(0, 1200));
        auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        DecodeProtocol112(bytes.empty() ? nullptr : exact.get(), bytes.size(),
                          ip, packet);
        if (packet.kind == DecodedPacket::Kind::Malformed) {
          Check(packet.reason != Malformed::None && packet.hellos.empty());
        } else {
          Check(ip.hopLimit == 255 && packet.hellos.size() == 1);
          const HelloRecord& h = packet.hellos[0];
          Check(h.protocol != Protocol::Hsrp);
          Check(h.group >= 1 && h.group <= 255 && h.priority <= 255);
          Check(h.virtualIp.family == ip.family);
          Check(h.moreVirtualIps.size() <= 254);
          Check(h.auth.text.size() <= 8);
        }
        const std::uint8_t from[4] = {10, 0, 0, in.ConsumeIntegral<std::uint8_t>()};
        model.HeardPacket(interfaces[from[3] & 1], IpAddress::V4(from), packet,
                          now);
        break;
      }
      case 1:
        model.NoteInterface(interfaces[in.ConsumeBool()], in.ConsumeBool(),
                            now);
        break;
      case 2: {
        const auto link = static_cast<standora::LinkType>(
            in.ConsumeIntegralInRange<int>(0, 4));
        const std::vector<std::uint8_t> frame = in.ConsumeBytes<std::uint8_t>(
            in.ConsumeIntegralInRange<std::size_t>(0, 400));
        auto exact = std::make_unique<std::uint8_t[]>(frame.size() + 1);
        std::copy(frame.begin(), frame.end(), exact.get());
        standora::FramePayload payload;
        // A frame of a capture, or a mirror's message as its socket hands
        // it.
        const bool mirror = in.ConsumeBool();
        const standora::FrameResult result =
            mirror ? standora::DecodeMirror(
                         static_cast<standora::MirrorTransport>(
                             static_cast<int>(link) % 3),
                         IpAddress(), frame.empty() ? nullptr : exact.get(),
                         frame.size(), payload)
                   : standora::DecodeFrame(
                         link, frame.empty() ? nullptr : exact.get(),
                         frame.size(), payload);
        Check(payload.segment.tagCount <= kMostVlanTags);
        Check((result == standora::FrameResult::Dropped) ==
              (payload.drop != FrameDrop::None));
        if (mirror && result != standora::FrameResult::Dropped &&
            result != standora::FrameResult::Other) {
          Check(payload.segment.mirror != MirrorKind::None);
        }
        // Its segment, within the table's bound.
        const std::string_view segment = segments.Name("-", payload.segment);
        Check(segments.size() <= 4);
        if (segment.empty()) break;
        if (result == standora::FrameResult::Udp ||
            result == standora::FrameResult::Ip112) {
          // The datagram lies inside the frame.
          Check(payload.data >= exact.get() &&
                payload.data + payload.length <= exact.get() + frame.size());
          DecodeOnChannel(payload.channel, payload.data, payload.length,
                          payload.ip, packet);
          model.HeardPacket(segment, payload.source, packet, now,
                            payload.hasMac ? &payload.mac : nullptr);
        } else if (result == standora::FrameResult::Arp ||
                   result == standora::FrameResult::Icmpv6) {
          Check(payload.data >= exact.get() &&
                payload.data + payload.length <= exact.get() + frame.size());
          if (result == standora::FrameResult::Arp) {
            DecodeArp(payload.data, payload.length, hostFrame);
          } else {
            DecodeNd(payload.data, payload.length, payload.ip,
                     payload.hasMac ? &payload.mac : nullptr, hostFrame);
          }
          CheckLinkFrame(hostFrame);
          model.HeardLinkFrame(segment, hostFrame, now);
        }
        break;
      }
      case 8: {
        // A claim of, or an advertisement from, one of the few addresses
        // the groups have, by one of a few MACs: the joins with the groups
        // are reached without a checksum to guess.
        const std::uint8_t last = in.ConsumeIntegralInRange<std::uint8_t>(0, 7);
        const std::uint8_t mac = in.ConsumeIntegralInRange<std::uint8_t>(0, 12);
        const std::uint8_t v4[4] = {10, 0, 0, last};
        std::uint8_t v6[16] = {0xfe, 0x80};
        v6[15] = last;
        hostFrame.kind = in.ConsumeBool() ? LinkFrame::Kind::Claim
                                     : LinkFrame::Kind::Advert;
        hostFrame.family = in.ConsumeBool() ? Family::Ipv6 : Family::Ipv4;
        hostFrame.claim.address = hostFrame.family == Family::Ipv4 ? IpAddress::V4(v4)
                                                         : IpAddress::V6(v6);
        hostFrame.claim.mac = {0x00, 0x00, 0x5e, 0x00, 0x01, mac};
        hostFrame.claim.announcement = in.ConsumeBool();
        hostFrame.advert.source = IpAddress::V6(v6);
        hostFrame.advert.hasMac = true;
        hostFrame.advert.mac = hostFrame.claim.mac;
        hostFrame.advert.lifetimeS = in.ConsumeIntegralInRange<std::uint16_t>(0, 30);
        model.HeardLinkFrame(interfaces[mac & 1], hostFrame, now);
        break;
      }
      default: {
        // A UDP channel: HSRP's three, GLBP's two.
        static constexpr Channel kUdp[] = {Channel::V1Ipv4, Channel::V2Ipv4,
                                           Channel::V2Ipv6, Channel::GlbpIpv4,
                                           Channel::GlbpIpv6};
        const Channel channel = kUdp[in.ConsumeIntegralInRange<int>(0, 4)];
        const std::size_t length =
            in.ConsumeIntegralInRange<std::size_t>(0, 300);
        // Exactly as long as the datagram: a read past it is caught.
        const std::vector<std::uint8_t> bytes =
            in.ConsumeBytes<std::uint8_t>(length);
        auto exact = std::make_unique<std::uint8_t[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        DecodeOnChannel(channel, bytes.empty() ? nullptr : exact.get(),
                        bytes.size(), IpHeaderFacts{}, packet);
        if (packet.kind == DecodedPacket::Kind::Malformed) {
          Check(packet.reason != Malformed::None && packet.hellos.empty());
        } else {
          Check(packet.reason == Malformed::None);
        }
        for (const HelloRecord& h : packet.hellos) {
          Check(h.virtualIp.family == ChannelFamily(channel));
          if (IsGlbp(channel)) {
            Check(h.protocol == Protocol::Glbp && h.version == 1);
            Check(packet.hellos.size() == 1);
            // Each forwarder a TLV of its own, after the header; four at
            // most.
            Check(12 + 20 * h.forwarders.size() <= bytes.size());
            Check(h.forwarders.size() <= 4);
            Check(h.auth.text.size() + 12 + 4 <= bytes.size());
            continue;
          }
          Check(h.version == (channel == Channel::V1Ipv4 ? 1 : 2));
          Check(h.version == 2 || (h.group <= 255 && h.priority <= 255));
          Check(h.group <= 4095);
          Check(h.auth.text.size() <= 8);
        }
        const std::uint8_t last = in.ConsumeIntegral<std::uint8_t>();
        const std::uint8_t wire[4] = {10, 0, 0,
                                      static_cast<std::uint8_t>(last % 8)};
        now += in.ConsumeIntegralInRange<std::int64_t>(0, 3'000'000);
        model.HeardPacket(interfaces[last & 1], IpAddress::V4(wire), packet,
                          now);
        break;
      }
    }
    CheckModel(model);
  }
  return 0;
}
