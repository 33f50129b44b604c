// What the hosts are told, joined to the groups: who answers for each
// virtual address, the announcement after a change of the active router,
// claims by a MAC that is not the group's, and the IPv6 default routers of
// an interface beside its groups. The model's clock is turned by the test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "group_model.h"

namespace {

using namespace standora;

constexpr std::int64_t kMs = 1000;

IpAddress V4(std::uint8_t d) {
  const std::uint8_t w[4] = {192, 0, 2, d};
  return IpAddress::V4(w);
}
IpAddress LinkLocal(std::uint8_t d) {
  std::uint8_t w[16] = {0xfe, 0x80};
  w[15] = d;
  return IpAddress::V6(w);
}
Identifier Mac(std::uint8_t a, std::uint8_t b) {
  return {0x52, 0x54, 0x00, 0x00, a, b};
}

const IpAddress kVip = V4(1);
const IpAddress kA = V4(2), kB = V4(3);
const Identifier kMacA = Mac(0, 2), kMacB = Mac(0, 3), kHost = Mac(9, 9);
// VRRP's virtual MAC of VRID 10 over IPv4.
const Identifier kVrrpMac = {0x00, 0x00, 0x5e, 0x00, 0x01, 0x0a};

HelloRecord Advert(std::uint32_t priority, Family family = Family::Ipv4) {
  HelloRecord h;
  h.protocol = Protocol::Vrrp;
  h.version = 3;
  h.state = RouterState::Active;
  h.group = 10;
  h.priority = priority;
  h.helloMs = 1000;
  h.holdMs = 3000 + (256 - priority) * 1000 / 256;
  h.virtualIp = family == Family::Ipv4 ? kVip : LinkLocal(1);
  return h;
}

LinkFrame Claim(const IpAddress& address, const Identifier& mac,
                bool announcement) {
  LinkFrame f;
  f.kind = LinkFrame::Kind::Claim;
  f.family = address.family;
  f.claim.kind = address.family == Family::Ipv4
                     ? (announcement ? AddressClaim::Kind::GratuitousArp
                                     : AddressClaim::Kind::ArpReply)
                     : AddressClaim::Kind::NeighborAdvert;
  f.claim.address = address;
  f.claim.mac = mac;
  f.claim.announcement = announcement;
  return f;
}

LinkFrame Advertisement(const IpAddress& source, std::uint16_t lifetimeS,
                        std::uint8_t macByte) {
  LinkFrame f;
  f.kind = LinkFrame::Kind::Advert;
  f.family = Family::Ipv6;
  f.advert.source = source;
  f.advert.hasMac = true;
  f.advert.mac = Mac(7, macByte);
  f.advert.lifetimeS = lifetimeS;
  return f;
}

class HostModel : public ::testing::Test {
 protected:
  void Hear(const IpAddress& from, const Identifier& mac,
            const HelloRecord& h) {
    model.Heard("eth0", from, h, now, &mac);
  }
  void Frame(const LinkFrame& f) { model.HeardLinkFrame("eth0", f, now); }
  // `ms` pass, ticking each second; `talk` runs before each tick.
  void Pass(std::int64_t ms, const std::function<void()>& talk = {}) {
    for (std::int64_t t = 0; t < ms; t += 1000) {
      now += 1000 * kMs;
      if (talk) talk();
      model.Tick(now);
    }
  }
  const StandbyGroup& Vrid(Family family = Family::Ipv4) const {
    return model.GroupAt(static_cast<std::size_t>(
        model.RowOf(GroupKeyView("eth0", 3, family, 10, Protocol::Vrrp))));
  }
  bool Has(Problem p, Family family = Family::Ipv4) const {
    return (Vrid(family).problems & Bit(p)) != 0;
  }
  // The events of `kind` since the last call, one line each.
  std::vector<std::string> New(EventKind kind) {
    std::vector<std::string> lines;
    for (const Event& e : model.events()) {
      if (e.sequence < seen[static_cast<int>(kind)] || e.kind != kind) {
        continue;
      }
      std::string line;
      switch (kind) {
        case EventKind::Announced:
          line = ToText(e.address) + " " + IdentifierText(e.mac) + " " +
                 DurationWords(e.delayMs);
          break;
        case EventKind::ProblemRaised:
        case EventKind::ProblemCleared:
          line = std::string(ProblemName(e.problem)) +
                 (e.hasSource ? " " + ToText(e.source) : "") +
                 (e.detail.empty() ? "" : ": " + e.detail);
          break;
        default:
          line = ToText(e.source) + (e.detail.empty() ? "" : " " + e.detail);
      }
      lines.push_back(line);
    }
    seen[static_cast<int>(kind)] = model.nextSequence();
    return lines;
  }
  // A the master, B takes over when A falls silent; ARP heard before.
  void SilentFailover() {
    Frame(Claim(kVip, kVrrpMac, true));
    Pass(5000, [this] { Hear(kA, kMacA, Advert(200)); });
    now += 3700 * kMs;  // A's master-down interval runs out
    model.Tick(now);
  }

  GroupModel model;
  std::int64_t now = 1'000'000 * kMs;
  std::uint64_t seen[kEventKinds] = {};
};

TEST_F(HostModel, WhoAnswersForEachVirtualAddressNewestFirst) {
  Hear(kA, kMacA, Advert(200));
  Frame(Claim(kVip, kVrrpMac, false));
  now += 10 * kMs;
  Frame(Claim(kVip, kHost, false));
  Frame(Claim(V4(50), kHost, false));  // a host's own address: not kept
  const AddressAnswers* heard = Vrid().hosts.Of(kVip);
  ASSERT_NE(heard, nullptr);
  ASSERT_EQ(heard->macs.size(), 2u);
  EXPECT_EQ(heard->macs[0].mac, kHost);
  EXPECT_EQ(heard->macs[1].mac, kVrrpMac);
  EXPECT_EQ(Vrid().hosts.answers.size(), 1u);
  // The virtual MAC again: first once more.
  Frame(Claim(kVip, kVrrpMac, false));
  EXPECT_EQ(Vrid().hosts.Of(kVip)->macs[0].mac, kVrrpMac);
  // Many MACs: the newest eight are kept.
  for (std::uint8_t i = 0; i < 20; ++i) Frame(Claim(kVip, Mac(8, i), false));
  EXPECT_EQ(Vrid().hosts.Of(kVip)->macs.size(), kMacsPerAddress);
  EXPECT_EQ(Vrid().hosts.Of(kVip)->macs[0].mac, Mac(8, 19));
  // Ten minutes without a claim: forgotten.
  Pass(601'000, [this] { Hear(kA, kMacA, Advert(200)); });
  EXPECT_EQ(Vrid().hosts.Of(kVip), nullptr);
}

struct AnnounceCase {
  const char* name;
  // After the failover to B (its first advertisement at `now`).
  std::function<void(HostModel&)> then;
  std::vector<std::string> announced;
  bool notAnnounced;  // raised at some time
};

class Announcements : public HostModel,
                      public ::testing::WithParamInterface<AnnounceCase> {
 public:
  void B() { Hear(kB, kMacB, Advert(100)); }
  void Garp(const Identifier& mac) { Frame(Claim(kVip, mac, true)); }
  using HostModel::now;
  using HostModel::Pass;
};

void PrintTo(const AnnounceCase& c, std::ostream* os) { *os << c.name; }

TEST_P(Announcements, AreTimedFromTheNewRoutersFirstAdvertisement) {
  const AnnounceCase& c = GetParam();
  SilentFailover();
  EXPECT_EQ(New(EventKind::Announced), std::vector<std::string>{})
      << "the first master's takeover was not seen";
  c.then(*this);
  EXPECT_EQ(New(EventKind::Announced), c.announced);
  bool raised = false;
  for (const Event& e : model.events()) {
    raised = raised || (e.kind == EventKind::ProblemRaised &&
                        e.problem == Problem::NotAnnounced);
  }
  EXPECT_EQ(raised, c.notAnnounced);
  EXPECT_FALSE(Has(Problem::NotAnnounced)) << "cleared by the announcement";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Announcements,
    ::testing::Values(
        // As real routers do: the gratuitous ARP 2 ms before the first
        // advertisement.
        AnnounceCase{"AMomentBefore",
                     [](HostModel& s) {
                       auto& t = static_cast<Announcements&>(s);
                       t.Garp(kVrrpMac);
                       t.now += 2 * kMs;
                       t.B();
                     },
                     {"192.0.2.1 00:00:5e:00:01:0a 0 ms"},
                     false},
        AnnounceCase{"HalfASecondAfter",
                     [](HostModel& s) {
                       auto& t = static_cast<Announcements&>(s);
                       t.B();
                       t.now += 500 * kMs;
                       t.Garp(kVrrpMac);
                     },
                     {"192.0.2.1 00:00:5e:00:01:0a 500 ms"},
                     false},
        // Late: not-announced after 3 s, cleared when it comes.
        AnnounceCase{"FiveSecondsLate",
                     [](HostModel& s) {
                       auto& t = static_cast<Announcements&>(s);
                       const std::int64_t first = t.now;
                       t.B();
                       t.Pass(5000, [&t] { t.B(); });
                       t.now = first + 5200 * kMs;
                       t.Garp(kVrrpMac);
                     },
                     {"192.0.2.1 00:00:5e:00:01:0a 5.200 s"},
                     true},
        // The old master's own MAC, announced just before and after the
        // change, sends the hosts to it: not the new master's announcement.
        AnnounceCase{"TheOldMastersMacIsNotTheNewOnes",
                     [](HostModel& s) {
                       auto& t = static_cast<Announcements&>(s);
                       t.Garp(kMacA);
                       t.now += 2 * kMs;
                       t.B();
                       t.now += 200 * kMs;
                       t.Garp(kMacA);
                       t.now += 100 * kMs;
                       t.Garp(kVrrpMac);
                     },
                     {"192.0.2.1 00:00:5e:00:01:0a 300 ms"},
                     false},
        // An announcement long before is no announcement of this change.
        AnnounceCase{"ASecondBeforeIsNotThisChanges",
                     [](HostModel& s) {
                       auto& t = static_cast<Announcements&>(s);
                       t.Garp(kVrrpMac);
                       t.now += 1000 * kMs;
                       t.B();
                       t.now += 300 * kMs;
                       t.Garp(kMacB);
                     },
                     {"192.0.2.1 52:54:00:00:00:03 300 ms"},
                     false}),
    [](const auto& i) { return i.param.name; });

// Where no ARP was ever heard (a capture without it), a change not
// announced is no problem: it could not have been heard.
TEST_F(HostModel, NotAnnouncedOnlyWhereAnnouncementsCanBeHeard) {
  Pass(5000, [this] { Hear(kA, kMacA, Advert(200)); });
  now += 3700 * kMs;
  Pass(10'000, [this] { Hear(kB, kMacB, Advert(100)); });
  EXPECT_FALSE(Has(Problem::NotAnnounced));
  // Listening with the privilege to hear them: raised.
  model.NoteHostFramesHeard("eth0", Family::Ipv4);
  Pass(5000, [this] { Hear(kA, kMacA, Advert(250)); });
  EXPECT_TRUE(Has(Problem::NotAnnounced));
}

TEST_F(HostModel, AVirtualAddressClaimedByAnotherMacIsAConflict) {
  Pass(3000, [this] { Hear(kA, kMacA, Advert(200)); });
  // The virtual MAC, and the master's own (it may answer with it): none.
  Frame(Claim(kVip, kVrrpMac, false));
  Frame(Claim(kVip, kMacA, true));
  Pass(2000, [this] { Hear(kA, kMacA, Advert(200)); });
  EXPECT_FALSE(Has(Problem::AddressConflict));
  // A host that took the address answers for it.
  Frame(Claim(kVip, kHost, false));
  Pass(1000, [this] { Hear(kA, kMacA, Advert(200)); });
  EXPECT_EQ(New(EventKind::ProblemRaised),
            std::vector<std::string>{
                "address-conflict: 192.0.2.1 by 52:54:00:00:09:09"});
  // Cleared ten minutes after its last claim.
  Pass(590'000, [this] { Hear(kA, kMacA, Advert(200)); });
  EXPECT_TRUE(Has(Problem::AddressConflict));
  Pass(15'000, [this] { Hear(kA, kMacA, Advert(200)); });
  EXPECT_FALSE(Has(Problem::AddressConflict));
}

// A router without a virtual MAC announces with its own a moment before
// its first advertisement: it is the master by the time it is judged.
TEST_F(HostModel, ANewMasterAnnouncingWithItsOwnMacIsNoConflict) {
  SilentFailover();
  Frame(Claim(kVip, kMacB, true));
  now += 2 * kMs;
  Hear(kB, kMacB, Advert(100));
  Pass(3000, [this] { Hear(kB, kMacB, Advert(100)); });
  EXPECT_FALSE(Has(Problem::AddressConflict));
  EXPECT_EQ(New(EventKind::Announced),
            std::vector<std::string>{"192.0.2.1 52:54:00:00:00:03 0 ms"});
  // The old master answering with its own MAC after it lost the role is.
  Frame(Claim(kVip, kMacA, false));
  Pass(1000, [this] { Hear(kB, kMacB, Advert(100)); });
  EXPECT_TRUE(Has(Problem::AddressConflict));
}

TEST_F(HostModel, RouterAdvertisementsBesideAnIpv6Group) {
  // Without an IPv6 group a router advertising is the only way: no problem.
  Frame(Advertisement(LinkLocal(9), 1800, 9));
  EXPECT_EQ(New(EventKind::DefaultRouterAppeared),
            std::vector<std::string>{"fe80::9"});
  EXPECT_EQ(New(EventKind::ProblemRaised), std::vector<std::string>{});
  // An IPv6 group on the interface: its own link-local address bypasses it.
  Hear(kA, kMacA, Advert(200, Family::Ipv6));
  model.Tick(now);
  EXPECT_EQ(New(EventKind::ProblemRaised),
            std::vector<std::string>{
                "ra-bypasses-group fe80::9: hosts may take fe80::9 as their "
                "default router, not a group's virtual address"});
  // The master advertising from the group's virtual address: the group's.
  Frame(Advertisement(LinkLocal(1), 1800, 1));
  ASSERT_EQ(model.defaultRouters().size(), 2u);
  EXPECT_TRUE(model.defaultRouters()[0].hasGroup);
  EXPECT_EQ(model.defaultRouters()[0].group.group, 10);
  EXPECT_FALSE(model.defaultRouters()[0].bypasses);
  // Lifetime 0: gone, and the problem with it.
  Frame(Advertisement(LinkLocal(9), 0, 9));
  EXPECT_EQ(New(EventKind::ProblemCleared),
            std::vector<std::string>{"ra-bypasses-group fe80::9"});
  EXPECT_EQ(New(EventKind::DefaultRouterGone),
            std::vector<std::string>{"fe80::9 lifetime-zero"});
  // The group's router's lifetime runs out.
  now += 1801'000 * kMs;
  model.Tick(now);
  EXPECT_EQ(New(EventKind::DefaultRouterGone),
            std::vector<std::string>{"fe80::1 expired"});
  EXPECT_TRUE(model.defaultRouters().empty());
}

// A baseline lists the interface's default routers: another one is
// unexpected until it is gone; one of another interface is not judged.
TEST_F(HostModel, ABaselineNamesTheExpectedDefaultRouters) {
  model.ExpectDefaultRouters("eth0", {LinkLocal(1)});
  Frame(Advertisement(LinkLocal(1), 1800, 1));
  Frame(Advertisement(LinkLocal(9), 1800, 9));
  model.HeardLinkFrame("eth1", Advertisement(LinkLocal(7), 1800, 7), now);
  EXPECT_EQ(New(EventKind::ProblemRaised),
            std::vector<std::string>{"unexpected-router fe80::9: fe80::9 is "
                                     "no default router the baseline lists"});
  Frame(Advertisement(LinkLocal(9), 0, 9));
  EXPECT_EQ(New(EventKind::ProblemCleared),
            std::vector<std::string>{"unexpected-router fe80::9"});
}

// A flood of advertisements from many sources keeps the table bounded, and
// the malformed frames are counted by family and reason.
TEST_F(HostModel, DefaultRoutersAndMalformedFramesStayBounded) {
  for (int i = 0; i < 200; ++i) {
    model.HeardLinkFrame(i % 2 ? "eth0" : "eth1",
                         Advertisement(LinkLocal(static_cast<std::uint8_t>(i)),
                                       600, 1),
                         now + i);
  }
  EXPECT_EQ(model.defaultRouters().size(),
            2 * DefaultRouterTable::kMostPerInterface);
  LinkFrame bad;
  bad.kind = LinkFrame::Kind::Malformed;
  bad.family = Family::Ipv6;
  bad.reason = Malformed::OptionLength;
  Frame(bad);
  EXPECT_EQ(model.malformedHostFrames(Family::Ipv6, Malformed::OptionLength),
            1u);
  EXPECT_EQ(model.malformedHostFrames(Family::Ipv4, Malformed::OptionLength),
            0u);
}

}  // namespace
