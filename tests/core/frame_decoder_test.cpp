// Finding the HSRP datagram in captured frames of every link type.
#include "frame_decoder.h"

#include <gtest/gtest.h>

#include "frames.h"
#include "host_forms.h"

namespace {

using namespace standora;
using namespace testing_support;

const std::array<std::uint8_t, 4> kRouter{10, 0, 0, 2};
const std::array<std::uint8_t, 4> kV1Group{224, 0, 0, 2};
const std::array<std::uint8_t, 4> kV2Group{224, 0, 0, 102};
const std::array<std::uint8_t, 4> kOwn{10, 0, 0, 5};

const Bytes kHello = V1(V1Fields());
const Bytes kV2 = GroupStateTlv(V2Fields());
V2Fields V6Fields() {
  V2Fields f;
  f.ipVersion = 6;
  return f;
}
const Bytes kV6 = GroupStateTlv(V6Fields());

struct FrameCase {
  const char* name;
  LinkType link;
  Bytes frame;
  FrameResult result;
  Channel channel;
  Bytes payload;
  friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

std::vector<FrameCase> Cases() {
  const Bytes v4 = Ipv4(kRouter, kV1Group, Udp(1985, kHello));
  const Bytes v6 = Ipv6(LinkLocal(1), kAllHsrpV6, Udp(2029, kV6));
  const Bytes hopByHop{17, 0, 5, 2, 0, 0, 1, 0};  // router alert, to UDP
  const Bytes arp = Arp({});
  const Bytes ra = Icmpv6(LinkLocal(1), kAllNodes, RouterAdvertBody({}));
  const Bytes na =
      Icmpv6(LinkLocal(1), kAllNodes, NeighborAdvertBody({}));
  return {
      {"ethernet_v1", LinkType::Ethernet, Ethernet(v4), FrameResult::Udp,
       Channel::V1Ipv4, kHello},
      {"ethernet_two_vlan_tags_v2", LinkType::Ethernet,
       Ethernet(Ipv4(kRouter, kV2Group, Udp(1985, kV2)), 2), FrameResult::Udp,
       Channel::V2Ipv4, kV2},
      {"ethernet_v6", LinkType::Ethernet, Ethernet(v6), FrameResult::Udp,
       Channel::V2Ipv6, kV6},
      {"v6_hop_by_hop_skipped", LinkType::RawIp,
       Ipv6(LinkLocal(1), kAllHsrpV6, Udp(2029, kV6), hopByHop),
       FrameResult::Udp, Channel::V2Ipv6, kV6},
      {"raw_ipv4", LinkType::RawIp, v4, FrameResult::Udp, Channel::V1Ipv4,
       kHello},
      {"cooked", LinkType::LinuxCooked, Cooked(v4), FrameResult::Udp,
       Channel::V1Ipv4, kHello},
      {"cooked2_v6", LinkType::LinuxCooked2, Cooked2(v6), FrameResult::Udp,
       Channel::V2Ipv6, kV6},
      {"bsd_loopback", LinkType::BsdLoopback, Concat({Bytes{2, 0, 0, 0}, v4}),
       FrameResult::Udp, Channel::V1Ipv4, kHello},
      // Not sent to the group, or to another port.
      {"unicast_to_port",
       LinkType::RawIp,
       Ipv4(kRouter, kOwn, Udp(1985, kHello)),
       FrameResult::Other,
       Channel::V1Ipv4,
       {}},
      {"group_other_port",
       LinkType::RawIp,
       Ipv4(kRouter, kV1Group, Udp(1986, kHello)),
       FrameResult::Other,
       Channel::V1Ipv4,
       {}},
      {"v2_group_v1_port_pair",
       LinkType::RawIp,
       Ipv6(LinkLocal(1), kAllHsrpV6, Udp(1985, kV6)),
       FrameResult::Other,
       Channel::V1Ipv4,
       {}},
      // What hosts are told: ARP, whatever its content (the decoder
      // judges it), tagged or cooked; ICMPv6 Router and Neighbor
      // Advertisements, but no other ICMPv6.
      {"arp",
       LinkType::Ethernet,
       Bytes{1, 2, 3, 4, 5, 6, 0x00, 0x00, 0x0c, 0x07, 0xac, 0x01, 0x08, 0x06,
             0, 1},
       FrameResult::Arp,
       Channel::V1Ipv4,
       {0, 1}},
      {"arp_vlan", LinkType::Ethernet, Ethernet(arp, 2, 0x0806),
       FrameResult::Arp, Channel::V1Ipv4, arp},
      {"arp_cooked2", LinkType::LinuxCooked2, Cooked2(arp, 0x0806),
       FrameResult::Arp, Channel::V1Ipv4, arp},
      {"router_advert", LinkType::Ethernet,
       Ethernet(Ipv6Icmp(LinkLocal(1), kAllNodes, ra)), FrameResult::Icmpv6,
       Channel::V1Ipv4, ra},
      {"neighbor_advert_cooked", LinkType::LinuxCooked,
       Cooked(Ipv6Icmp(LinkLocal(1), kAllNodes, na)), FrameResult::Icmpv6,
       Channel::V1Ipv4, na},
      {"echo_request", LinkType::Ethernet,
       Ethernet(Ipv6Icmp(LinkLocal(1), kAllNodes, Bytes{128, 0, 0, 0})),
       FrameResult::Other, Channel::V1Ipv4, {}},
      {"fragment",
       LinkType::RawIp,
       Ipv4(kRouter, kV1Group, Udp(1985, kHello), 0x2000),
       FrameResult::Fragment,
       Channel::V1Ipv4,
       {}},
      {"later_fragment",
       LinkType::RawIp,
       Ipv4(kRouter, kV1Group, Udp(1985, kHello), 0x0003),
       FrameResult::Fragment,
       Channel::V1Ipv4,
       {}},
      // Cut short by a snapshot length, at every header.
      {"ethernet_cut",
       LinkType::Ethernet,
       Cut(Ethernet(v4), 13),
       FrameResult::Truncated,
       Channel::V1Ipv4,
       {}},
      {"vlan_tag_cut",
       LinkType::Ethernet,
       Cut(Ethernet(v4, 1), 15),
       FrameResult::Truncated,
       Channel::V1Ipv4,
       {}},
      {"ipv4_cut",
       LinkType::RawIp,
       Cut(v4, 19),
       FrameResult::Truncated,
       Channel::V1Ipv4,
       {}},
      {"udp_cut",
       LinkType::RawIp,
       Cut(v4, 40),
       FrameResult::Truncated,
       Channel::V1Ipv4,
       {}},
      {"ipv6_cut",
       LinkType::RawIp,
       Cut(v6, 39),
       FrameResult::Truncated,
       Channel::V1Ipv4,
       {}},
      {"cooked2_cut",
       LinkType::LinuxCooked2,
       Cut(Cooked2(v6), 19),
       FrameResult::Truncated,
       Channel::V1Ipv4,
       {}},
  };
}

class FrameDecoder : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameDecoder, FindsTheDatagramSentToTheGroup) {
  const FrameCase& c = GetParam();
  // Decoded from a copy of exactly the frame's length.
  const std::vector<std::uint8_t> exact(c.frame.begin(), c.frame.end());
  FramePayload out;
  const FrameResult r = DecodeFrame(c.link, exact.data(), exact.size(), out);
  ASSERT_EQ(static_cast<int>(r), static_cast<int>(c.result));
  if (r == FrameResult::Arp || r == FrameResult::Icmpv6) {
    EXPECT_EQ(Bytes(out.data, out.data + out.length), c.payload);
  }
  // The sender's MAC where the link layer names one.
  if (r == FrameResult::Truncated) return;
  if (c.link == LinkType::Ethernet || c.link == LinkType::LinuxCooked ||
      c.link == LinkType::LinuxCooked2) {
    EXPECT_TRUE(out.hasMac);
    EXPECT_EQ(IdentifierText(out.mac), "00:00:0c:07:ac:01");
  } else {
    EXPECT_FALSE(out.hasMac);
  }
  if (r != FrameResult::Udp) return;
  EXPECT_EQ(out.channel, c.channel);
  EXPECT_EQ(Bytes(out.data, out.data + out.length), c.payload);
  EXPECT_EQ(ToText(out.source),
            c.channel == Channel::V2Ipv6 ? "fe80::1" : "10.0.0.2");
}

INSTANTIATE_TEST_SUITE_P(All, FrameDecoder, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(FrameDecoderPrefixes, NoPrefixOfAFrameIsReadPastItsEnd) {
  for (const FrameCase& c : Cases()) {
    for (std::size_t n = 0; n < c.frame.size(); ++n) {
      const std::vector<std::uint8_t> exact(c.frame.begin(),
                                            c.frame.begin() + n);
      FramePayload out;
      DecodeFrame(c.link, exact.data(), exact.size(), out);
      if (out.data != nullptr) {
        EXPECT_LE(out.data + out.length, exact.data() + exact.size())
            << c.name << " cut at " << n;
      }
    }
  }
}

}  // namespace
