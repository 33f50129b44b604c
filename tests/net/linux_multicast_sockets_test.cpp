// The standby-group sockets over the system's own, on loopback: joined on
// lo, they hear what is sent to their group there and nothing sent to
// another group or to this machine's own address.
#include "linux_multicast_sockets.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "hsrp_decoder.h"
#include "hsrp_forms.h"
#include "loopback_sender.h"

namespace {

using namespace standora;

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}

class LoopbackGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    lo = ::if_nametoindex("lo");
    ASSERT_NE(lo, 0u);
    ASSERT_TRUE(sender.ok());
  }
  int Join(Channel channel) {
    int error = 0;
    platform::GroupEndpoint e{ChannelGroup(channel), ChannelPort(channel), lo};
    const int h = sockets.Open(e, error);
    EXPECT_GE(h, 0) << ErrorText(error);
    return h;
  }
  static std::string ErrorText(int code) { return std::to_string(code); }

  unsigned lo = 0;
  platform::LinuxMulticastSockets sockets;
  testing_support::LoopbackSender sender{"127.0.0.1"};
  std::uint8_t buffer[2048];
};

TEST_F(LoopbackGroups, HearsItsGroupWithDestinationAndInterface) {
  const int v2 = Join(Channel::V2Ipv4);
  ASSERT_GE(v2, 0);
  const auto hello = testing_support::GroupStateTlv({});
  // Not to the group: to this machine's own address, and to another group.
  ASSERT_TRUE(sender.SendTo(hello, "127.0.0.1", 1985));
  ASSERT_TRUE(sender.SendTo(hello, "224.0.0.2", 1985));
  ASSERT_TRUE(sender.SendTo(hello, "224.0.0.102", 1985));

  ASSERT_TRUE(Readable(sockets.Descriptor(v2), 2000));
  platform::GroupDatagram d;
  d.data = buffer;
  d.capacity = sizeof buffer;
  int error = 0;
  ASSERT_EQ(sockets.Receive(v2, d, error), 1) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + d.length), hello);
  EXPECT_FALSE(d.truncated);
  EXPECT_EQ(ToText(d.source), "127.0.0.1");
  EXPECT_EQ(ToText(d.destination), "224.0.0.102");
  EXPECT_EQ(d.interfaceIndex, lo);
  // Nothing else came: the unicast and the other group stayed out.
  EXPECT_FALSE(Readable(sockets.Descriptor(v2), 300));
  EXPECT_EQ(sockets.Receive(v2, d, error), 0);
  sockets.Close(v2);
  EXPECT_EQ(sockets.Descriptor(v2), -1);
}

TEST_F(LoopbackGroups, TwoListenersOnOneMachineEachHearEveryHello) {
  const int a = Join(Channel::V2Ipv4);
  const int b = Join(Channel::V2Ipv4);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_TRUE(
      sender.SendTo(testing_support::GroupStateTlv({}), "224.0.0.102", 1985));
  for (int h : {a, b}) {
    ASSERT_TRUE(Readable(sockets.Descriptor(h), 2000));
    platform::GroupDatagram d;
    d.data = buffer;
    d.capacity = sizeof buffer;
    int error = 0;
    EXPECT_EQ(sockets.Receive(h, d, error), 1);
  }
}

// A batch read hands each slot its own datagram: its bytes, its sender,
// its destination, its truncation, in the order they came.
TEST_F(LoopbackGroups, ABatchReadKeepsEachDatagramWithItsOwnEnvelope) {
  const int v2 = Join(Channel::V2Ipv4);
  ASSERT_GE(v2, 0);
  testing_support::LoopbackSender other{"127.0.0.2"};
  ASSERT_TRUE(other.ok());
  constexpr int kSent = 40, kLong = 7;
  for (int i = 0; i < kSent; ++i) {
    testing_support::V2Fields f;
    f.group = static_cast<std::uint16_t>(i);
    auto bytes = testing_support::GroupStateTlv(f);
    if (i == kLong) bytes.resize(sizeof buffer + 100);
    auto& from = i % 2 == 0 ? sender : other;
    ASSERT_TRUE(from.SendTo(bytes, "224.0.0.102", 1985));
  }
  ASSERT_TRUE(Readable(sockets.Descriptor(v2), 2000));
  std::vector<std::vector<std::uint8_t>> room(64, std::vector<std::uint8_t>(sizeof buffer));
  std::vector<platform::GroupDatagram> batch(64);
  for (std::size_t k = 0; k < batch.size(); ++k) {
    batch[k].data = room[k].data();
    batch[k].capacity = room[k].size();
  }
  int error = 0;
  ASSERT_EQ(sockets.ReceiveMany(v2, batch.data(), 64, error), kSent) << error;
  for (int i = 0; i < kSent; ++i) {
    SCOPED_TRACE(i);
    const platform::GroupDatagram& d = batch[static_cast<std::size_t>(i)];
    EXPECT_EQ(ToText(d.source), i % 2 == 0 ? "127.0.0.1" : "127.0.0.2");
    EXPECT_EQ(ToText(d.destination), "224.0.0.102");
    EXPECT_EQ(d.interfaceIndex, lo);
    EXPECT_EQ(d.truncated, i == kLong);
    EXPECT_EQ(d.length, i == kLong ? sizeof buffer : 42u);
    ASSERT_GE(d.length, 8u);
    EXPECT_EQ(d.data[6] * 256 + d.data[7], i);  // its own group number
  }
  EXPECT_EQ(sockets.ReceiveMany(v2, batch.data(), 64, error), 0);
}

std::int64_t WallUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Read together long after they came, each datagram still says when the
// system received it: a hand-over's few milliseconds survive a late read.
TEST_F(LoopbackGroups, EachDatagramOfABatchSaysWhenItCame) {
  const int v2 = Join(Channel::V2Ipv4);
  ASSERT_GE(v2, 0);
  const auto hello = testing_support::GroupStateTlv({});
  const std::int64_t before = WallUs();
  ASSERT_TRUE(sender.SendTo(hello, "224.0.0.102", 1985));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::int64_t between = WallUs();
  ASSERT_TRUE(sender.SendTo(hello, "224.0.0.102", 1985));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(Readable(sockets.Descriptor(v2), 2000));
  std::uint8_t second[2048];
  platform::GroupDatagram batch[2];
  batch[0].data = buffer;
  batch[0].capacity = sizeof buffer;
  batch[1].data = second;
  batch[1].capacity = sizeof second;
  int error = 0;
  ASSERT_EQ(sockets.ReceiveMany(v2, batch, 2, error), 2) << error;
  const std::int64_t after = WallUs();
  // Each between its sending and the read; the first before the second
  // was sent.
  EXPECT_GE(batch[0].arrivalUs, before);
  EXPECT_LE(batch[0].arrivalUs, between);
  EXPECT_GE(batch[1].arrivalUs, between);
  EXPECT_LE(batch[1].arrivalUs, after);
}

// VRRP and CARP come from the IP layer (a raw socket: root only): the IP
// header taken off and its TTL kept; what is not sent to the group stays
// out. Sent on loopback only.
TEST_F(LoopbackGroups, ProtocolOneOneTwoComesWithItsTtlWithoutItsHeader) {
  if (::geteuid() != 0) GTEST_SKIP() << "a raw socket needs CAP_NET_RAW";
  int error = 0;
  const platform::GroupEndpoint e{ChannelGroup(Channel::Ip112Ipv4), 0, lo,
                                  112};
  const int h = sockets.Open(e, error);
  ASSERT_GE(h, 0) << ErrorText(error);
  const int out = ::socket(AF_INET, SOCK_RAW, 112);
  ASSERT_GE(out, 0);
  in_addr loopback{};
  ::inet_pton(AF_INET, "127.0.0.1", &loopback);
  const int ttl = 255, loop = 1;
  ASSERT_EQ(::setsockopt(out, IPPROTO_IP, IP_MULTICAST_IF, &loopback,
                         sizeof loopback), 0);
  ASSERT_EQ(::setsockopt(out, IPPROTO_IP, IP_MULTICAST_LOOP, &loop,
                         sizeof loop), 0);
  ASSERT_EQ(::setsockopt(out, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl),
            0);
  const std::vector<std::uint8_t> advert = {0x31, 10, 100, 1, 0, 100, 0, 0,
                                            192, 0, 2, 1};
  auto send = [&](const char* to) {
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    ::inet_pton(AF_INET, to, &dst.sin_addr);
    return ::sendto(out, advert.data(), advert.size(), 0,
                    reinterpret_cast<sockaddr*>(&dst), sizeof dst) ==
           static_cast<ssize_t>(advert.size());
  };
  ASSERT_TRUE(send("127.0.0.1"));  // not to the group
  ASSERT_TRUE(send("224.0.0.18"));
  ::close(out);

  ASSERT_TRUE(Readable(sockets.Descriptor(h), 2000));
  platform::GroupDatagram d;
  d.data = buffer;
  d.capacity = sizeof buffer;
  ASSERT_EQ(sockets.Receive(h, d, error), 1) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + d.length), advert);
  EXPECT_EQ(d.hopLimit, 255);
  EXPECT_EQ(ToText(d.source), "127.0.0.1");
  EXPECT_EQ(ToText(d.destination), "224.0.0.18");
  EXPECT_EQ(d.interfaceIndex, lo);
  EXPECT_FALSE(Readable(sockets.Descriptor(h), 300)) << "the unicast stays out";
  sockets.Close(h);
}

// Each family's raw socket takes the options it is given and joins its
// group (nothing is sent).
TEST_F(LoopbackGroups, ProtocolOneOneTwoJoinsInBothFamilies) {
  if (::geteuid() != 0) GTEST_SKIP() << "a raw socket needs CAP_NET_RAW";
  for (const Channel c : {Channel::Ip112Ipv4, Channel::Ip112Ipv6}) {
    SCOPED_TRACE(ToText(ChannelGroup(c)));
    int error = 0;
    const int h = sockets.Open({ChannelGroup(c), 0, lo, 112}, error);
    EXPECT_GE(h, 0) << ErrorText(error);
    sockets.Close(h);
  }
}

TEST_F(LoopbackGroups, AFailedJoinGivesTheSystemsCode) {
  int error = 0;
  platform::GroupEndpoint e{ChannelGroup(Channel::V2Ipv4), 1985, 999999};
  EXPECT_EQ(sockets.Open(e, error), -1);
  EXPECT_EQ(error, ENODEV);
  platform::GroupDatagram d;
  EXPECT_EQ(sockets.Receive(12345, d, error), -1);
  EXPECT_EQ(error, EBADF);
  error = 0;
  EXPECT_EQ(sockets.ReceiveMany(12345, &d, 1, error), -1);
  EXPECT_EQ(error, EBADF);
}

TEST_F(LoopbackGroups, InterfacesListLoopbackWithItsAddress) {
  int error = 0;
  const auto list = sockets.Interfaces(error);
  bool found = false;
  for (const auto& i : list) {
    if (i.name != "lo") continue;
    found = true;
    EXPECT_EQ(i.index, lo);
    EXPECT_TRUE(i.loopback);
    ASSERT_FALSE(i.ipv4.empty());
    EXPECT_EQ(ToText(i.ipv4[0]), "127.0.0.1");
  }
  EXPECT_TRUE(found);
}

}  // namespace
