// Following the interfaces over the test double: what appeared, changed
// and went, and a watch the system refuses.
#include "interface_watch.h"

#include <gtest/gtest.h>

#include "fake_multicast_sockets.h"

namespace {

using standora::InterfaceWatch;
using testing_support::FakeMulticastSockets;

platform::InterfaceInfo Interface(const char* name, unsigned index,
                                  bool up = true, bool linkLocal = true) {
  platform::InterfaceInfo i;
  i.name = name;
  i.index = index;
  i.up = up;
  i.hasLinkLocal6 = linkLocal;
  return i;
}

std::vector<std::string> Said(
    const std::vector<InterfaceWatch::Difference>& d) {
  std::vector<std::string> out;
  for (const auto& x : d) {
    const char* what = x.change == InterfaceWatch::Change::Appeared ? "appeared"
                       : x.change == InterfaceWatch::Change::Gone   ? "gone"
                                                                    : "changed";
    out.push_back(x.interface.name + " " + what + " " +
                  std::to_string(x.interface.index));
  }
  return out;
}

TEST(InterfaceWatch, TellsWhatCameWentAndWasMadeAgain) {
  FakeMulticastSockets sockets;
  sockets.interfaces = {Interface("eth0", 2), Interface("eth1", 3)};
  InterfaceWatch watch(sockets);
  std::string problem;
  ASSERT_TRUE(watch.Start(problem)) << problem;
  ASSERT_GE(watch.descriptor(), 0);
  EXPECT_TRUE(Said(watch.Look()).empty()) << "nothing changed yet";

  // eth1 goes, eth2 comes, eth0 is deleted and made again (a new index).
  sockets.ChangeInterfaces({Interface("eth0", 7), Interface("eth2", 8)});
  EXPECT_EQ(Said(watch.Look()),
            (std::vector<std::string>{"eth1 gone 3", "eth0 changed 7",
                                      "eth2 appeared 8"}));
  // Down, then up again with no link-local address.
  sockets.ChangeInterfaces({Interface("eth0", 7, false), Interface("eth2", 8)});
  EXPECT_EQ(Said(watch.Look()), (std::vector<std::string>{"eth0 changed 7"}));
  EXPECT_FALSE(watch.Find("eth0")->up);
  EXPECT_EQ(watch.Find("eth1"), nullptr);
}

TEST(InterfaceWatch, WhatCannotBeWatchedSaysWhy) {
  FakeMulticastSockets sockets;
  sockets.watchError = 13;
  InterfaceWatch watch(sockets);
  std::string problem;
  EXPECT_FALSE(watch.Start(problem));
  EXPECT_EQ(problem,
            "interfaces cannot be followed: Permission denied (error 13)");
  EXPECT_EQ(watch.descriptor(), -1);
  EXPECT_TRUE(watch.Look().empty());
}

TEST(InterfaceWatch, SuitableInterfaces) {
  platform::InterfaceInfo lo = Interface("lo", 1);
  lo.loopback = true;
  EXPECT_FALSE(standora::Suitable(lo));
  EXPECT_FALSE(standora::Suitable(Interface("eth0", 2, false)));
  EXPECT_FALSE(standora::Suitable(Interface("eth0", 2, true, false)))
      << "no address of either family";
  EXPECT_TRUE(standora::Suitable(Interface("eth0", 2)));
  platform::InterfaceInfo v4 = Interface("eth1", 3, true, false);
  const std::uint8_t a[4] = {10, 0, 0, 5};
  v4.ipv4 = {standora::IpAddress::V4(a)};
  EXPECT_TRUE(standora::Suitable(v4));
}

}  // namespace
