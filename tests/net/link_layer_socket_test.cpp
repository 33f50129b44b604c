// The link layer's socket over the system's own, in a network namespace of
// the test's own (root only): frames sent on its loopback reach it only as
// the kernel's filter lets them, what hosts are told and the groups' own
// messages, and nothing of the ordinary traffic of a segment.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "frame_decoder.h"
#include "frames.h"
#include "host_forms.h"
#include "linux_multicast_sockets.h"

namespace {

using namespace testing_support;

// Frames from 02:00:00:00:00:NN, NN telling which this is.
Bytes From(std::uint8_t n, std::uint16_t type, const Bytes& payload) {
  Bytes b{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0, 0, n};
  PutU16(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

// The same behind VLAN tags, outer first (802.1ad outside when two).
Bytes Tagged(std::uint8_t n, std::vector<std::uint16_t> vlans,
             std::uint16_t type, const Bytes& payload) {
  Bytes b{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0, 0, n};
  for (std::size_t i = 0; i < vlans.size(); ++i) {
    PutU16(b, vlans.size() > 1 && i == 0 ? 0x88a8 : 0x8100);
    PutU16(b, vlans[i]);
  }
  PutU16(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes Ip4(std::uint8_t protocol, const Bytes& payload,
          std::uint16_t fragment = 0) {
  Bytes b = Ipv4({10, 0, 0, 2}, {224, 0, 0, 2}, payload, fragment);
  b[9] = protocol;
  return b;
}

Bytes Ip6(std::uint8_t next, const Bytes& payload) {
  Bytes b = Ipv6(LinkLocal(2), kAllNodes, payload);
  b[6] = next;
  return b;
}

// Up, in a namespace of its own: nothing but this test is on its loopback.
bool OwnLoopback(std::string& why) {
  if (::unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare: ") + std::strerror(errno);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq r{};
  std::strcpy(r.ifr_name, "lo");
  const bool up = ::ioctl(fd, SIOCGIFFLAGS, &r) == 0 &&
                  ((r.ifr_flags |= IFF_UP), ::ioctl(fd, SIOCSIFFLAGS, &r) == 0);
  ::close(fd);
  if (!up) why = std::string("lo up: ") + std::strerror(errno);
  return up;
}

TEST(LinkLayerSocket, TheKernelFilterLetsThroughWhatHostsAreToldAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "a packet socket needs CAP_NET_RAW";
  std::string why;
  ASSERT_TRUE(OwnLoopback(why)) << why;
  const unsigned lo = ::if_nametoindex("lo");
  platform::LinuxMulticastSockets sockets;
  platform::GroupEndpoint e;
  e.linkLayer = true;
  e.interfaceIndex = lo;
  int error = 0;
  const int h = sockets.Open(e, error);
  ASSERT_GE(h, 0) << std::strerror(error);

  ArpFields ordinary;
  ordinary.op = 1;
  const Bytes ra = Icmpv6(LinkLocal(2), kAllNodes, RouterAdvertBody({}));
  const Bytes na = Icmpv6(LinkLocal(2), kAllNodes, NeighborAdvertBody({}));
  const Bytes ns = Icmpv6(LinkLocal(2), kAllNodes, Bytes{135, 0, 0, 0});
  // Each frame, and whether the filter takes it.
  const std::pair<Bytes, bool> frames[] = {
      {From(1, 0x0806, Arp({})), true},                            // a reply
      {From(2, 0x0806, Arp(Gratuitous({192, 0, 2, 1}, {}))), true},
      {From(3, 0x0806, Arp(ordinary)), false},                     // who has
      {From(4, 0x86dd, Ipv6Icmp(LinkLocal(2), kAllNodes, ra)), true},
      {From(5, 0x86dd, Ipv6Icmp(LinkLocal(2), kAllNodes, na)), true},
      {From(6, 0x86dd, Ipv6Icmp(LinkLocal(2), kAllNodes, ns)), false},
      {From(7, 0x0800, Ip4(17, Udp(1985, {1, 2, 3}))), true},       // HSRP
      {From(8, 0x0800, Ip4(17, Udp(3222, {1, 2, 3}))), true},       // GLBP
      {From(9, 0x0800, Ip4(17, Udp(53, {1, 2, 3}))), false},        // DNS
      {From(10, 0x0800, Ip4(112, {1, 2, 3, 4})), true},             // VRRP
      {From(11, 0x0800, Ip4(17, Udp(1985, {1}), 0x0010)), false},   // later
      {From(12, 0x86dd, Ip6(17, Udp(2029, {1, 2}))), true},         // HSRP 6
      {From(13, 0x86dd, Ip6(112, {1, 2, 3, 4})), true},
      {From(14, 0x86dd, Ip6(17, Udp(53, {1, 2}))), false},
      {From(15, 0x88cc, Bytes(46, 0)), false},                      // LLDP
      // The same of a trunk's VLANs, one tag or two (the system takes the
      // outer one off before the filter runs; the inner one it steps over).
      {Tagged(16, {10}, 0x0800, Ip4(17, Udp(1985, {1, 2, 3}))), true},
      {Tagged(17, {100, 10}, 0x0800, Ip4(17, Udp(3222, {1, 2, 3}))), true},
      {Tagged(18, {100, 10}, 0x0806, Arp({})), true},
      {Tagged(19, {100, 10}, 0x0806, Arp(Gratuitous({192, 0, 2, 1}, {}))),
       true},
      {Tagged(20, {100, 10}, 0x0806, Arp(ordinary)), false},
      {Tagged(21, {100, 10}, 0x86dd, Ip6(112, {1, 2, 3, 4})), true},
      {Tagged(22, {100, 10}, 0x86dd, Ipv6Icmp(LinkLocal(2), kAllNodes, ns)),
       false},
      {Tagged(23, {10}, 0x0800, Ip4(17, Udp(53, {1, 2, 3}))), false},
      {Tagged(24, {100, 10}, 0x0800, Ip4(17, Udp(53, {1, 2, 3}))), false},
  };
  const int out = ::socket(AF_PACKET, SOCK_RAW, 0);
  ASSERT_GE(out, 0);
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_ifindex = static_cast<int>(lo);
  to.sll_halen = 6;
  std::set<int> want;
  for (const auto& [frame, taken] : frames) {
    ASSERT_EQ(::sendto(out, frame.data(), frame.size(), 0,
                       reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(frame.size()));
    if (taken) want.insert(frame[11]);
  }
  ::close(out);

  // Read until a second passes without a frame.
  std::set<int> got;
  // The VLANs of each tagged frame as heard: the tag the system took off,
  // then those still in the frame.
  std::map<int, std::vector<std::uint16_t>> vlans;
  std::uint8_t buffer[2048];
  pollfd p{sockets.Descriptor(h), POLLIN, 0};
  while (::poll(&p, 1, 1000) == 1) {
    platform::GroupDatagram d;
    d.data = buffer;
    d.capacity = sizeof buffer;
    while (sockets.Receive(h, d, error) == 1) {
      ASSERT_GE(d.length, 12u);
      EXPECT_EQ(d.interfaceIndex, lo);
      EXPECT_GT(d.arrivalUs, 0) << "when it came";
      got.insert(d.data[11]);
      std::vector<std::uint16_t> heard;
      if (d.vlanTagged) heard.push_back(d.vlanId);
      standora::FramePayload frame;
      standora::DecodeFrame(standora::LinkType::Ethernet, d.data, d.length,
                            frame);
      heard.insert(heard.end(), frame.segment.tags.begin(),
                   frame.segment.tags.begin() + frame.segment.tagCount);
      if (!heard.empty()) vlans[d.data[11]] = heard;
    }
  }
  EXPECT_EQ(got, want);
  const std::vector<std::uint16_t> one{10}, two{100, 10};
  EXPECT_EQ(vlans, (std::map<int, std::vector<std::uint16_t>>{
                       {16, one}, {17, two}, {18, two}, {19, two}, {21, two}}));
  sockets.Close(h);
}

}  // namespace
