// Frames of trunks and of remote mirrors: the segment each is heard on
// (its VLAN tags, the mirror session that brought it), the hello inside
// reached through every encapsulation, and what is refused, by reason.
#include <gtest/gtest.h>

#include "frame_decoder.h"
#include "frames.h"
#include "segment_table.h"

namespace {

using namespace standora;
using namespace testing_support;

const std::array<std::uint8_t, 4> kRouter{10, 0, 0, 2};
const std::array<std::uint8_t, 4> kGroup{224, 0, 0, 2};
const std::array<std::uint8_t, 4> kSwitch{192, 0, 2, 7};
const std::array<std::uint8_t, 4> kProbe{192, 0, 2, 9};
const std::array<std::uint8_t, 16> kSwitch6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0,
                                            0,    0,    0,    0,    0, 0, 0,
                                            0,    7};
const Bytes kHello = V1(V1Fields());

Bytes Inner(int tags = 0) {
  return Ethernet(Ipv4(kRouter, kGroup, Udp(1985, kHello)), tags);
}

// An IPv4 or IPv6 packet of `protocol` (GRE: 47) from the switch.
Bytes Outer4(const Bytes& payload, std::uint8_t protocol = 47) {
  Bytes ip = Ipv4(kSwitch, kProbe, payload);
  ip[9] = protocol;
  return ip;
}
Bytes Outer6(const Bytes& payload) {
  std::array<std::uint8_t, 16> probe = kSwitch6;
  probe[15] = 9;
  Bytes ip = Ipv6(kSwitch6, probe, payload);
  ip[6] = 47;
  return ip;
}

// GRE with a key or a sequence number when its flags say so.
Bytes Gre(std::uint16_t flags, std::uint16_t protocol, const Bytes& inner) {
  Bytes b;
  PutU16(b, flags);
  PutU16(b, protocol);
  if ((flags & 0x2000) != 0) PutU32(b, 0x1234);
  if ((flags & 0x1000) != 0) PutU32(b, 77);
  return Concat({b, inner});
}

Bytes ErspanII(std::uint16_t session, const Bytes& inner,
               std::uint8_t version = 1) {
  Bytes b;
  PutU16(b, static_cast<std::uint16_t>(version << 12));
  PutU16(b, session);
  PutU32(b, 0);
  return Gre(0x1000, 0x88BE, Concat({b, inner}));
}

Bytes ErspanIII(std::uint16_t session, const Bytes& inner,
                std::uint8_t granularity = 0, bool subheader = false,
                std::uint8_t frameType = 0) {
  Bytes b;
  PutU16(b, 2 << 12);
  PutU16(b, session);
  PutU32(b, 0xABCD0123);  // the switch's time stamp
  PutU16(b, 0);
  PutU16(b, static_cast<std::uint16_t>((frameType << 10) |
                                       (granularity << 1) | subheader));
  if (subheader) PutU32(b, 0x18000000), PutU32(b, 0);
  return Gre(0x1000, 0x22EB, Concat({b, inner}));
}

Bytes Vxlan(std::uint32_t vni, const Bytes& inner, std::uint8_t flags = 8) {
  Bytes b{flags, 0, 0, 0};
  PutU32(b, vni << 8);
  return Concat({b, inner});
}

Bytes Tzsp(const Bytes& inner, std::uint16_t encapsulation = 1,
           std::uint8_t version = 1, std::uint8_t type = 0,
           const Bytes& fields = {0, 10, 1, 0x45}) {
  Bytes b{version, type};
  PutU16(b, encapsulation);
  b.insert(b.end(), fields.begin(), fields.end());
  b.push_back(1);  // END
  return Concat({b, inner});
}

struct MirrorCase {
  const char* name;
  Bytes frame;  // Ethernet
  FrameResult result;
  const char* segment;  // of interface "eth0", when the hello is reached
  FrameDrop drop;
  MirrorPorts ports;
  friend void PrintTo(const MirrorCase& c, std::ostream* os) {
    *os << c.name;
  }
};

MirrorPorts OtherVxlanPort() {
  MirrorPorts p;
  p.otherVxlan = 8472;
  return p;
}

Bytes PriorityTagged() {
  Bytes b = Inner();
  const Bytes tag{0x81, 0x00, 0xA0, 0x00};  // priority 5, VLAN 0
  b.insert(b.begin() + 12, tag.begin(), tag.end());
  return b;
}

std::vector<MirrorCase> Cases() {
  const auto ok = FrameResult::Udp;
  const auto dropped = FrameResult::Dropped;
  const auto none = FrameDrop::None;
  const Bytes nested =
      Ethernet(Outer4(Udp(4789, Vxlan(1, Inner())), 17));
  return {
      // VLANs of a trunk, outer to inner; VLAN 0 only carries a priority.
      {"qinq", Inner(2), ok, "eth0.vlan10.vlan20", none, {}},
      {"priority_tag", PriorityTagged(), ok, "eth0", none, {}},
      // Remote mirrors, the inner frame's tags after the session.
      {"erspan_ii", Ethernet(Outer4(ErspanII(100, Inner(1)))), ok,
       "eth0+erspan:192.0.2.7:100.vlan10", none, {}},
      {"erspan_i", Ethernet(Outer4(Gre(0, 0x88BE, Inner()))), ok,
       "eth0+erspan:192.0.2.7", none, {}},
      {"erspan_iii_ipv6", Ethernet(Outer6(ErspanIII(5, Inner()))), ok,
       "eth0+erspan:[2001:db8::7]:5", none, {}},
      {"erspan_iii_subheader", Ethernet(Outer4(ErspanIII(6, Inner(), 1, true))),
       ok, "eth0+erspan:192.0.2.7:6", none, {}},
      {"gretap_keyed", Ethernet(Outer4(Gre(0x2000, 0x6558, Inner(1)))), ok,
       "eth0+gre:192.0.2.7.vlan10", none, {}},
      {"vxlan", Ethernet(Outer4(Udp(4789, Vxlan(5001, Inner(2))), 17)), ok,
       "eth0+vxlan:192.0.2.7:5001.vlan10.vlan20", none, {}},
      {"tzsp", Ethernet(Outer4(Udp(37008, Tzsp(Inner())), 17)), ok,
       "eth0+tzsp:192.0.2.7", none, {}},
      // The transport's own tags name no segment.
      {"transport_tagged", Ethernet(Outer4(ErspanII(3, Inner())), 1), ok,
       "eth0+erspan:192.0.2.7:3", none, {}},
      {"vxlan_other_port", Ethernet(Outer4(Udp(8472, Vxlan(9, Inner())), 17)),
       ok, "eth0+vxlan:192.0.2.7:9", none, OtherVxlanPort()},
      {"vxlan_port_not_named",
       Ethernet(Outer4(Udp(8472, Vxlan(9, Inner())), 17)), FrameResult::Other,
       "", none, {}},
      {"tzsp_keepalive",
       Ethernet(Outer4(Udp(37008, Tzsp({}, 1, 1, 4, {})), 17)),
       FrameResult::Other, "", none, {}},
      // Refused, by reason.
      {"erspan_ii_version", Ethernet(Outer4(ErspanII(1, Inner(), 2))),
       dropped, "", FrameDrop::ErspanVersion, {}},
      {"erspan_iii_ip_frame",
       Ethernet(Outer4(ErspanIII(1, Inner(), 0, false, 2))), dropped, "",
       FrameDrop::ErspanFrameType, {}},
      {"gre_of_ip", Ethernet(Outer4(Gre(0, 0x0800, Bytes(40, 0)))), dropped,
       "", FrameDrop::GreProtocol, {}},
      {"gre_version_1", Ethernet(Outer4(Gre(0x0001, 0x6558, Inner()))),
       dropped, "", FrameDrop::GreProtocol, {}},
      {"vxlan_without_i",
       Ethernet(Outer4(Udp(4789, Vxlan(5, Inner(), 0)), 17)), dropped, "",
       FrameDrop::VxlanFlags, {}},
      {"tzsp_80211", Ethernet(Outer4(Udp(37008, Tzsp(Inner(), 18)), 17)),
       dropped, "", FrameDrop::TzspEncapsulation, {}},
      {"tzsp_version", Ethernet(Outer4(Udp(37008, Tzsp(Inner(), 1, 2)), 17)),
       dropped, "", FrameDrop::TzspVersion, {}},
      {"tzsp_field_overrun",
       Ethernet(Outer4(Udp(37008, Tzsp({}, 1, 1, 0, {7, 200, 1})), 17)),
       dropped, "", FrameDrop::Truncated, {}},
      {"erspan_ii_cut", Ethernet(Outer4(Gre(0x1000, 0x88BE, Bytes{0x10, 0}))),
       dropped, "", FrameDrop::Truncated, {}},
      {"gre_cut", Ethernet(Outer4(Bytes{0x30, 0, 0x65, 0x58, 0, 0})), dropped,
       "", FrameDrop::Truncated, {}},
      {"nested", Ethernet(Outer4(Udp(4789, Vxlan(2, nested)), 17)), dropped,
       "", FrameDrop::Nested, {}},
      {"nine_tags", Inner(9), dropped, "", FrameDrop::VlanTags, {}},
  };
}

class MirrorDecoder : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorDecoder, NamesTheSegmentAndReachesTheHello) {
  const MirrorCase& c = GetParam();
  const std::vector<std::uint8_t> exact(c.frame.begin(), c.frame.end());
  FramePayload out;
  const FrameResult r =
      DecodeFrame(LinkType::Ethernet, exact.data(), exact.size(), out, c.ports);
  ASSERT_EQ(static_cast<int>(r), static_cast<int>(c.result));
  EXPECT_EQ(out.drop, c.drop) << FrameDropName(out.drop);
  if (r != FrameResult::Udp) return;
  std::string name;
  SegmentName("eth0", out.segment, name);
  EXPECT_EQ(name, c.segment);
  EXPECT_EQ(Bytes(out.data, out.data + out.length), kHello);
  EXPECT_EQ(ToText(out.source), "10.0.0.2");
  // The MAC is the mirrored frame's sender, not the switch's.
  EXPECT_EQ(IdentifierText(out.mac), "00:00:0c:07:ac:01");
}

INSTANTIATE_TEST_SUITE_P(All, MirrorDecoder, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(MirrorDecoderPrefixes, NoPrefixIsReadPastItsEnd) {
  for (const MirrorCase& c : Cases()) {
    for (std::size_t n = 0; n < c.frame.size(); ++n) {
      const std::vector<std::uint8_t> exact(c.frame.begin(),
                                            c.frame.begin() + n);
      FramePayload out;
      DecodeFrame(LinkType::Ethernet, exact.data(), exact.size(), out,
                  c.ports);
      if (out.data != nullptr) {
        EXPECT_LE(out.data + out.length, exact.data() + exact.size())
            << c.name << " cut at " << n;
      }
    }
  }
}

// ERSPAN type III's own time stamp is told only where its granularity says
// what a unit is.
TEST(MirrorDecoder, ErspanTimeStampByGranularity) {
  const struct {
    std::uint8_t granularity;
    std::uint32_t unitNs;
  } cases[] = {{0, 100'000}, {1, 100}, {2, 0}, {3, 0}};
  for (const auto& c : cases) {
    const Bytes frame = Ethernet(Outer4(ErspanIII(1, Inner(), c.granularity)));
    FramePayload out;
    ASSERT_EQ(DecodeFrame(LinkType::Ethernet, frame.data(), frame.size(), out),
              FrameResult::Udp);
    EXPECT_EQ(out.mirrorTimestampUnitNs, c.unitNs) << int(c.granularity);
    if (c.unitNs != 0) {
      EXPECT_EQ(out.mirrorTimestamp, 0xABCD0123u);
    }
  }
  // Nothing of an earlier frame's stays.
  const Bytes plain = Inner();
  FramePayload out;
  const Bytes stamped = Ethernet(Outer4(ErspanIII(1, Inner())));
  DecodeFrame(LinkType::Ethernet, stamped.data(), stamped.size(), out);
  DecodeFrame(LinkType::Ethernet, plain.data(), plain.size(), out);
  EXPECT_EQ(out.mirrorTimestampUnitNs, 0u);
  EXPECT_TRUE(out.segment.plain());
}

// A socket hands the mirror's message without its IP header.
TEST(MirrorDecoder, MessageOfASocket) {
  const Bytes message = Vxlan(5001, Inner(1));
  FramePayload out;
  ASSERT_EQ(DecodeMirror(MirrorTransport::Vxlan, IpAddress::V4(kSwitch.data()),
                         message.data(), message.size(), out),
            FrameResult::Udp);
  std::string name;
  SegmentName("eth1", out.segment, name);
  EXPECT_EQ(name, "eth1+vxlan:192.0.2.7:5001.vlan10");
  const Bytes gre = ErspanII(100, Inner());
  ASSERT_EQ(DecodeMirror(MirrorTransport::Gre, IpAddress::V6(kSwitch6.data()),
                         gre.data(), gre.size(), out),
            FrameResult::Udp);
  SegmentName("eth1", out.segment, name);
  EXPECT_EQ(name, "eth1+erspan:[2001:db8::7]:100");
}

TEST(SegmentTable, BoundedNewSegmentsDroppedAndCounted) {
  SegmentTable table(2);
  SegmentPath vlan;
  vlan.tagCount = 1;
  std::vector<std::string> names;
  for (std::uint16_t id : {10, 20, 30, 10}) {
    vlan.tags[0] = id;
    names.emplace_back(table.Name("eth0", vlan));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"eth0.vlan10", "eth0.vlan20", "",
                                      "eth0.vlan10"}));
  EXPECT_EQ(table.drops(FrameDrop::SegmentsFull), 1u);
  // An interface's own segment needs no room.
  EXPECT_EQ(table.Name("eth1", SegmentPath()), "eth1");
  EXPECT_EQ(table.size(), 2u);
}

}  // namespace
