// The standby-group channels over the test double: which channels listen,
// why the others do not, what is handed on and what is not.
#include "group_listener.h"

#include <gtest/gtest.h>

#include "fake_multicast_sockets.h"
#include "hsrp_forms.h"

namespace {

using namespace standora;
using testing_support::FakeMulticastSockets;

constexpr unsigned kEth0 = 3;
constexpr int kENoDev = 19;
constexpr int kEAddrInUse = 98;
constexpr int kENoBufs = 105;

platform::InterfaceInfo Eth0(bool linkLocal) {
  platform::InterfaceInfo i;
  i.name = "eth0";
  i.index = kEth0;
  i.up = true;
  i.hasLinkLocal6 = linkLocal;
  return i;
}

const std::vector<Channel> kAll = {Channel::V1Ipv4, Channel::V2Ipv4,
                                   Channel::V2Ipv6};

TEST(GroupListener, JoinsEachChannelOnTheInterfaceByIndex) {
  FakeMulticastSockets sockets;
  GroupListener listener(sockets);
  listener.Start(Eth0(true), kAll);
  ASSERT_EQ(sockets.opened.size(), 3u);
  const std::pair<const char*, std::uint16_t> want[] = {
      {"224.0.0.2", 1985}, {"224.0.0.102", 1985}, {"ff02::66", 2029}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ToText(sockets.opened[i].group), want[i].first);
    EXPECT_EQ(sockets.opened[i].port, want[i].second);
    EXPECT_EQ(sockets.opened[i].interfaceIndex, kEth0);
    EXPECT_GE(listener.channels()[i].handle, 0);
    EXPECT_EQ(listener.channels()[i].problem, "");
  }
  listener.Stop();
  EXPECT_EQ(sockets.openNow(), 0u);
  EXPECT_TRUE(listener.channels().empty());
}

struct OpenFailure {
  const char* name;
  bool linkLocal;
  Family failing;
  int code;
  // What each of v2 IPv4 and v2 IPv6 says ("" while listening).
  const char* v4Problem;
  const char* v6Problem;
};

class GroupListenerOpen : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(GroupListenerOpen, AChannelThatCannotListenSaysWhy) {
  const OpenFailure& c = GetParam();
  FakeMulticastSockets sockets;
  if (c.code != 0) sockets.openError[c.failing] = c.code;
  GroupListener listener(sockets);
  listener.Start(Eth0(c.linkLocal), {Channel::V2Ipv4, Channel::V2Ipv6});
  ASSERT_EQ(listener.channels().size(), 2u);
  EXPECT_EQ(listener.channels()[0].problem, c.v4Problem);
  EXPECT_EQ(listener.channels()[1].problem, c.v6Problem);
  EXPECT_EQ(listener.channels()[0].handle >= 0, *c.v4Problem == '\0');
  EXPECT_EQ(listener.channels()[1].handle >= 0, *c.v6Problem == '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupListenerOpen,
    ::testing::Values(
        OpenFailure{"no_link_local", false, Family::Ipv6, 0, "",
                    "HSRP version 2 IPv6: this interface has no IPv6 link-local "
                    "address"},
        OpenFailure{"ipv6_no_device", true, Family::Ipv6, kENoDev, "",
                    "HSRP version 2 IPv6: cannot join ff02::66: No such device "
                    "(error 19)"},
        OpenFailure{"ipv4_in_use", true, Family::Ipv4, kEAddrInUse,
                    "HSRP version 2 IPv4: cannot join 224.0.0.102: Address "
                    "already in use (error 98)",
                    ""}),
    [](const auto& info) { return info.param.name; });

FakeMulticastSockets::Datagram ToGroup(Channel channel, unsigned interface) {
  testing_support::V2Fields f;
  FakeMulticastSockets::Datagram d;
  d.bytes = testing_support::GroupStateTlv(f);
  const std::uint8_t src[4] = {10, 0, 0, 9};
  d.source = IpAddress::V4(src);
  d.destination = ChannelGroup(channel);
  d.interfaceIndex = interface;
  return d;
}

TEST(GroupListener, HandsOnOnlyWhatWasSentToTheGroupOnThisInterface) {
  FakeMulticastSockets sockets;
  GroupListener listener(sockets);
  listener.Start(Eth0(true), {Channel::V2Ipv4});
  const IpAddress group = ChannelGroup(Channel::V2Ipv4);
  auto unicast = ToGroup(Channel::V2Ipv4, kEth0);
  const std::uint8_t own[4] = {10, 0, 0, 5};
  unicast.destination = IpAddress::V4(own);
  ASSERT_TRUE(sockets.Deliver(group, unicast));
  ASSERT_TRUE(sockets.Deliver(group, ToGroup(Channel::V2Ipv4, kEth0 + 1)));
  auto stamped = ToGroup(Channel::V2Ipv4, kEth0);
  stamped.arrivalUs = 1'797'083'541'123'456;
  ASSERT_TRUE(sockets.Deliver(group, stamped));

  std::vector<ChannelDatagram> heard;
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(listener.Drain(0, 10,
                           [&](const ChannelDatagram& d) {
                             heard.push_back(d);
                             bytes.assign(d.data, d.data + d.length);
                           }),
            3u);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].channel, Channel::V2Ipv4);
  EXPECT_EQ(ToText(heard[0].source), "10.0.0.9");
  EXPECT_EQ(heard[0].arrivalUs, 1'797'083'541'123'456) << "when it came";
  EXPECT_EQ(bytes, ToGroup(Channel::V2Ipv4, kEth0).bytes);
  EXPECT_EQ(listener.notForTheGroup(), 2u);
}

TEST(GroupListener, DrainStopsAtItsLimitAndLeavesTheRestWaiting) {
  FakeMulticastSockets sockets;
  GroupListener listener(sockets);
  listener.Start(Eth0(true), {Channel::V2Ipv4});
  for (int i = 0; i < 5; ++i) {
    sockets.Deliver(ChannelGroup(Channel::V2Ipv4),
                    ToGroup(Channel::V2Ipv4, kEth0));
  }
  int n = 0;
  EXPECT_EQ(listener.Drain(0, 3, [&](const ChannelDatagram&) { ++n; }), 3u);
  EXPECT_EQ(listener.Drain(0, 3, [&](const ChannelDatagram&) { ++n; }), 2u);
  EXPECT_EQ(listener.Drain(0, 3, [&](const ChannelDatagram&) { ++n; }), 0u);
  EXPECT_EQ(n, 5);
}

TEST(GroupListener, AFailedReadClosesTheChannelAndSaysWhy) {
  FakeMulticastSockets sockets;
  GroupListener listener(sockets);
  listener.Start(Eth0(true), {Channel::V2Ipv4, Channel::V2Ipv6});
  sockets.Deliver(ChannelGroup(Channel::V2Ipv4),
                  ToGroup(Channel::V2Ipv4, kEth0));
  sockets.receiveError = kENoBufs;
  int n = 0;
  EXPECT_EQ(listener.Drain(0, 10, [&](const ChannelDatagram&) { ++n; }), 0u);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(listener.channels()[0].handle, -1);
  EXPECT_EQ(listener.channels()[0].problem,
            "HSRP version 2 IPv4: receiving failed: No buffer space available "
            "(error 105); stopped");
  EXPECT_EQ(sockets.closed.size(), 1u);
  EXPECT_GE(listener.channels()[1].handle, 0) << "the other goes on";
  // A closed channel reads nothing and fails no more.
  EXPECT_EQ(listener.Drain(0, 10, [&](const ChannelDatagram&) { ++n; }), 0u);
}

// The link layer's channel: a packet socket on the interface, whole frames
// handed on; without CAP_NET_RAW it says why once, apart from VRRP's line,
// and the other channels listen as before.
TEST(GroupListener, TheLinkLayerChannelListensOrSaysWhyNot) {
  constexpr int kEPerm = 1;
  FakeMulticastSockets sockets;
  GroupListener listener(sockets);
  listener.Start(Eth0(true), {Channel::V1Ipv4, Channel::HostFrames});
  ASSERT_EQ(sockets.opened.size(), 2u);
  EXPECT_TRUE(sockets.opened[1].linkLayer);
  EXPECT_FALSE(sockets.opened[0].linkLayer);
  EXPECT_EQ(sockets.opened[1].interfaceIndex, kEth0);
  const std::vector<std::uint8_t> frame = {1, 2, 3, 4, 5, 6, 7, 8};
  FakeMulticastSockets::Datagram d;
  d.bytes = frame;
  d.interfaceIndex = kEth0;
  ASSERT_TRUE(sockets.Deliver(IpAddress(), d));
  std::vector<std::uint8_t> heard;
  listener.Drain(1, 10, [&](const ChannelDatagram& c) {
    EXPECT_EQ(c.channel, Channel::HostFrames);
    heard.assign(c.data, c.data + c.length);
  });
  EXPECT_EQ(heard, frame);
  EXPECT_EQ(HostFramesProblem(listener.channels()), "");

  sockets.openErrorByProtocol[0] = kEPerm;
  listener.Start(Eth0(true), {Channel::V1Ipv4, Channel::HostFrames});
  EXPECT_GE(listener.channels()[0].handle, 0) << "HSRP as before";
  EXPECT_EQ(listener.channels()[1].handle, -1);
  EXPECT_TRUE(listener.channels()[1].wantsCapability);
  EXPECT_EQ(listener.channels()[1].problem,
            "ARP and Neighbor Discovery: a packet socket needs the capability "
            "CAP_NET_RAW: Operation not permitted (error 1)");
  EXPECT_EQ(CapabilityProblem(listener.channels()), "")
      << "VRRP's line is VRRP's alone";
  EXPECT_EQ(HostFramesProblem(listener.channels()),
            "ARP and Neighbor Discovery (what the hosts are told) are not "
            "heard: listening to the link layer needs a packet socket and so "
            "the capability CAP_NET_RAW, not given here");
}

}  // namespace
