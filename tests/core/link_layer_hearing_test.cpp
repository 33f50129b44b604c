// Frames of the link layer told to the group model: a VLAN's or a mirror's
// group messages are heard there, each on its segment (no socket of the IP
// layer hears them), while the interface's own only lend their sender's
// MAC; the tag the system took off comes before those left in the frame.
#include "link_layer_hearing.h"

#include <gtest/gtest.h>

#include "channel_decoder.h"
#include "frames.h"

namespace {

using namespace standora;
using namespace testing_support;

const std::array<std::uint8_t, 4> kRouter{10, 0, 0, 2};
const std::array<std::uint8_t, 4> kGroup{224, 0, 0, 2};

Bytes Hello(int tags) {
  return Ethernet(Ipv4(kRouter, kGroup, Udp(1985, V1(V1Fields()))), tags);
}

// VXLAN, VNI 7, as a UDP socket hands it.
Bytes Vxlan(const Bytes& inner) {
  Bytes b{8, 0, 0, 0, 0, 0, 7, 0};
  b.insert(b.end(), inner.begin(), inner.end());
  return b;
}

struct Heard {
  std::string segment;
  std::uint64_t hellos;  // in the model, all told
  bool macNoted;         // an existing router of `eth0` took the MAC
};

class LinkLayerHearingTest : public ::testing::Test {
 protected:
  LinkLayerHearingTest() {
    // The interface's own group, heard through its socket, without a MAC.
    DecodedPacket p;
    const Bytes hello = V1(V1Fields());
    DecodeOnChannel(Channel::V1Ipv4, hello.data(), hello.size(),
                    IpHeaderFacts{}, p);
    model.HeardPacket("eth0", IpAddress::V4(kRouter.data()), p, 0);
  }

  Heard Hear(std::uint16_t vlan, const Bytes& frame) {
    const std::uint64_t before = model.hellos();
    hearing.Hear("eth0", vlan, frame.data(), frame.size(), 1000);
    return {std::string(hearing.segment()), model.hellos() - before,
            model.GroupAt(0).routers[0].hasMac};
  }

  GroupModel model;
  SegmentTable segments{3};
  LinkLayerHearing hearing{model, segments};
};

TEST_F(LinkLayerHearingTest, TheInterfacesOwnMessageLendsItsMacOnly) {
  const Heard h = Hear(0, Hello(0));
  EXPECT_EQ(h.segment, "eth0");
  EXPECT_EQ(h.hellos, 0u) << "its socket hears it";
  EXPECT_TRUE(h.macNoted);
  EXPECT_FALSE(hearing.heardGroupMessage());
}

TEST_F(LinkLayerHearingTest, AVlansMessageIsHeardOnItsSegment) {
  // The system took VLAN 100 off; VLAN 10 is still in the frame.
  const Heard h = Hear(100, Hello(1));
  EXPECT_EQ(h.segment, "eth0.vlan100.vlan10");
  EXPECT_EQ(h.hellos, 1u);
  EXPECT_TRUE(hearing.heardGroupMessage());
  EXPECT_FALSE(h.macNoted) << "another segment's router";
  ASSERT_EQ(model.GroupCount(), 2u);
  EXPECT_EQ(model.GroupAt(1).key.interface, "eth0.vlan100.vlan10");
}

TEST_F(LinkLayerHearingTest, AMirrorsMessageIsHeardOnItsSession) {
  const Bytes message = Vxlan(Hello(1));
  hearing.HearMirror("eth1", MirrorTransport::Vxlan,
                     IpAddress::V4(kRouter.data()), message.data(),
                     message.size(), 1000);
  EXPECT_EQ(hearing.segment(), "eth1+vxlan:10.0.0.2:7.vlan10");
  EXPECT_EQ(model.hellos(), 2u);
}

TEST_F(LinkLayerHearingTest, RefusedFramesAndAFullTableAreCountedNotHeard) {
  // Eight tags in the frame and one taken off: one too many.
  const Bytes eightTags = Hello(8);
  EXPECT_EQ(hearing.Hear("eth0", 5, eightTags.data(), eightTags.size(), 1000),
            FrameResult::Dropped);
  EXPECT_EQ(segments.drops(FrameDrop::VlanTags), 1u);
  for (std::uint16_t vlan : {1, 2, 3}) Hear(vlan, Hello(0));
  const Heard full = Hear(4, Hello(0));
  EXPECT_EQ(full.segment, "");
  EXPECT_EQ(full.hellos, 0u);
  EXPECT_EQ(segments.drops(FrameDrop::SegmentsFull), 1u);
  EXPECT_EQ(Hear(2, Hello(0)).hellos, 1u) << "a known segment still heard";
}

}  // namespace
