// The group model with a clock the test turns: each event and each problem
// appearing and clearing as the hellos say, and the bounds under a flood.
#include "group_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace standora;

// The model's clock counts microseconds; the tests write milliseconds.
constexpr std::int64_t operator""_ms(unsigned long long ms) {
  return static_cast<std::int64_t>(ms) * 1000;
}
constexpr std::int64_t operator""_ms(long double ms) {
  return static_cast<std::int64_t>(ms * 1000 + 0.5L);
}

IpAddress V4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  const std::uint8_t w[4] = {a, b, c, d};
  return IpAddress::V4(w);
}

const IpAddress kA = V4(10, 0, 0, 2);
const IpAddress kB = V4(10, 0, 0, 3);
const IpAddress kC = V4(10, 0, 0, 4);
const IpAddress kVip = V4(10, 0, 0, 1);

HelloRecord Hello(RouterState state, std::uint32_t priority,
                  OpCode op = OpCode::Hello) {
  HelloRecord h;
  h.version = 1;
  h.opcode = op;
  h.state = state;
  h.group = 1;
  h.priority = priority;
  h.helloMs = 3000;
  h.holdMs = 10000;
  h.virtualIp = kVip;
  return h;
}

// One line per event, as a reader would summarise it.
std::string Line(const Event& e) {
  std::string s = EventName(e.kind);
  if (e.kind == EventKind::ProblemRaised ||
      e.kind == EventKind::ProblemCleared) {
    return s + " " + ProblemName(e.problem);
  }
  if (e.kind == EventKind::ActiveChanged) {
    s += " " + (e.from.empty() ? std::string("none") : e.from) + "->" +
         (e.to.empty() ? std::string("none") : e.to);
    if (e.how != How::Unknown) s += std::string(" ") + HowName(e.how);
    return s;
  }
  s += " " + ToText(e.source);
  if (!e.from.empty()) s += " " + e.from;
  if (!e.to.empty()) s += "->" + e.to;
  return s;
}

// A segment the test talks on, with the clock it turns.
struct Segment {
  // A hello from `source` at the current time.
  void Hear(const IpAddress& source, const HelloRecord& h,
            const char* interface = "eth0") {
    model.Heard(interface, source, h, now);
  }
  // Time passes, in steps of a second as the program ticks; `everyHello`
  // is called whenever three seconds have passed (routers keep talking).
  void Pass(std::int64_t ms, const std::function<void()>& everyHello = {}) {
    for (std::int64_t t = 0; t < ms; t += 1000) {
      now += 1000_ms;
      if (everyHello && (now / 1000_ms) % 3 == 0) everyHello();
      model.Tick(now);
    }
  }
  // The events since the last call.
  std::vector<std::string> NewEvents() {
    std::vector<std::string> lines;
    for (const Event& e : model.events()) {
      if (e.sequence >= seen) lines.push_back(Line(e));
    }
    seen = model.nextSequence();
    return lines;
  }
  ProblemSet Problems() const {
    const long row = model.RowOf(GroupKeyView("eth0", 1, Family::Ipv4, 1));
    return row < 0 ? 0 : model.GroupAt(static_cast<std::size_t>(row)).problems;
  }
  const StandbyGroup& Group() const {
    return model.GroupAt(static_cast<std::size_t>(
        model.RowOf(GroupKeyView("eth0", 1, Family::Ipv4, 1))));
  }
  // A and B as a healthy pair: A active at 110, B standby at 100.
  void HealthyPair() {
    Hear(kA, Hello(RouterState::Active, 110));
    Hear(kB, Hello(RouterState::Standby, 100));
  }
  void PairTalks() {
    Hear(kA, Hello(RouterState::Active, 110));
    Hear(kB, Hello(RouterState::Standby, 100));
  }

  GroupModel model;
  std::int64_t now = 1'000'000_ms;
  std::uint64_t seen = 0;
};

class GroupModelTest : public ::testing::Test, public Segment {};

using Lines = std::vector<std::string>;

TEST_F(GroupModelTest, RoutersAppearAndTheActiveIsFollowed) {
  HealthyPair();
  EXPECT_EQ(NewEvents(), (Lines{"router-appeared 10.0.0.2->active",
                                "active-changed none->10.0.0.2",
                                "router-appeared 10.0.0.3->standby"}));
  const StandbyGroup& g = Group();
  ASSERT_NE(g.Active(), nullptr);
  EXPECT_EQ(g.Active()->id.source, kA);
  ASSERT_NE(g.Standby(), nullptr);
  EXPECT_EQ(g.Standby()->id.source, kB);
  EXPECT_EQ(g.virtualIp, kVip);
  EXPECT_EQ(g.activeChanges, 0u) << "the first active heard is no failover";
  Pass(60'000, [this] { PairTalks(); });
  EXPECT_EQ(NewEvents(), Lines{}) << "a healthy pair says nothing";
  EXPECT_EQ(Problems(), 0);
}

TEST_F(GroupModelTest, CoupAndBackEachOneChangeWithoutTwoActive) {
  HealthyPair();
  NewEvents();
  now += 500_ms;
  // B takes over: coup, then A steps down at once with a resign.
  Hear(kB, Hello(RouterState::Active, 120, OpCode::Coup));
  now += 20_ms;
  Hear(kA, Hello(RouterState::Speak, 110, OpCode::Resign));
  EXPECT_EQ(NewEvents(), (Lines{"state-changed 10.0.0.3 standby->active",
                                "active-changed 10.0.0.2->10.0.0.3 coup",
                                "state-changed 10.0.0.2 active->speak"}));
  Pass(30'000, [this] {
    Hear(kB, Hello(RouterState::Active, 120));
    Hear(kA, Hello(RouterState::Standby, 110));
  });
  EXPECT_EQ(NewEvents(), Lines{"state-changed 10.0.0.2 speak->standby"});
  EXPECT_EQ(Group().Active()->id.source, kB);
  EXPECT_EQ(Group().Standby()->id.source, kA);
  EXPECT_EQ(Problems() & Bit(Problem::TwoActive), 0);
  EXPECT_EQ(Group().activeChanges, 1u);
}

TEST_F(GroupModelTest, ResignLeavesNoActiveAndTheStandbyTakesOverInOneChange) {
  HealthyPair();
  NewEvents();
  now += 100_ms;
  Hear(kA, Hello(RouterState::Active, 110, OpCode::Resign));
  EXPECT_EQ(NewEvents(), Lines{}) << "a hand-over is told when it is done";
  EXPECT_EQ(Group().Active(), nullptr) << "but the group shows none now";
  now += 100_ms;
  Hear(kB, Hello(RouterState::Active, 100));
  EXPECT_EQ(NewEvents(), (Lines{"state-changed 10.0.0.3 standby->active",
                                "active-changed 10.0.0.2->10.0.0.3 resign"}));
  EXPECT_EQ(Group().activeChanges, 1u) << "one failover, through a gap";
  // The same router back after a gap is no failover.
  Hear(kB, Hello(RouterState::Active, 100, OpCode::Resign));
  Hear(kB, Hello(RouterState::Active, 100));
  EXPECT_EQ(Group().activeChanges, 1u);
}

TEST_F(GroupModelTest, SilentActiveIsDroppedAfterItsHoldTime) {
  HealthyPair();
  NewEvents();
  // Only B goes on talking; A's hold time is 10 s.
  Pass(10'000, [this] { Hear(kB, Hello(RouterState::Standby, 100)); });
  EXPECT_EQ(NewEvents(), Lines{}) << "not yet: silent for exactly its hold";
  Pass(1000);
  EXPECT_EQ(NewEvents(), Lines{"router-silent 10.0.0.2 active"});
  EXPECT_EQ(Group().routers.size(), 1u);
  EXPECT_EQ(Group().Active(), nullptr);
  // B takes over as the protocol has it: one change from A.
  Hear(kB, Hello(RouterState::Active, 100));
  EXPECT_EQ(NewEvents(), (Lines{"state-changed 10.0.0.3 standby->active",
                                "active-changed 10.0.0.2->10.0.0.3 silent"}));
}

TEST_F(GroupModelTest, EachRouterExpiresByItsOwnHoldTime) {
  HelloRecord quick = Hello(RouterState::Standby, 100);
  quick.helloMs = 1000;
  quick.holdMs = 3000;
  Hear(kA, Hello(RouterState::Active, 110));
  Hear(kB, quick);
  NewEvents();
  Pass(4000);
  // Their timers differed while both were heard.
  EXPECT_EQ(NewEvents(), (Lines{"router-silent 10.0.0.3 standby",
                                "problem-cleared timer-mismatch"}));
  ASSERT_EQ(Group().routers.size(), 1u);
  EXPECT_EQ(Group().routers[0].id.source, kA);
}

TEST_F(GroupModelTest, AForgedHoldTimeOfWeeksKeepsARouterNoLongerThan255s) {
  HelloRecord forged = Hello(RouterState::Active, 255);
  forged.holdMs = 0xFFFFFFFFu;  // about 50 days
  Hear(kC, forged);
  EXPECT_EQ(Group().routers[0].holdMs, 0xFFFFFFFFu) << "shown as it came";
  NewEvents();
  Pass(255'000);
  EXPECT_EQ(NewEvents(), Lines{}) << "held for the longest hold time there is";
  Pass(1000);
  EXPECT_EQ(NewEvents(), Lines{"router-silent 10.0.0.4 active"});
  EXPECT_TRUE(Group().routers.empty());
  // Nobody takes over within its hello time: the group has none.
  Pass(4000);
  EXPECT_EQ(NewEvents(), Lines{"active-changed 10.0.0.4->none silent"});
}

TEST_F(GroupModelTest, VersionTwoRoutersAreKeyedByIdentifierToo) {
  HelloRecord h = Hello(RouterState::Active, 100);
  h.version = 2;
  h.hasIdentifier = true;
  h.identifier = {0, 0, 0x0c, 0x9f, 0xf0, 0x01};
  Hear(kA, h);
  h.identifier[5] = 0x02;
  h.state = RouterState::Standby;
  Hear(kA, h);
  const long row = model.RowOf(GroupKeyView("eth0", 2, Family::Ipv4, 1));
  ASSERT_GE(row, 0);
  EXPECT_EQ(model.GroupAt(static_cast<std::size_t>(row)).routers.size(), 2u);
  EXPECT_EQ(model.RowOf(GroupKeyView("eth0", 1, Family::Ipv4, 1)), -1)
      << "versions never share a group";
}

// ---- problems: each raised when its condition has held, cleared after ----

struct ProblemCase {
  const char* name;
  Problem problem;
  // Sets the group up; the problem must not be there before `Pass`.
  std::function<void(Segment&)> cause;
  // How long the condition must hold before the problem shows.
  std::int64_t lastsMs;
  std::function<void(Segment&)> talk;  // every hello while it lasts
  std::function<void(Segment&)> cure;

  friend void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }
};

class GroupProblems : public ::testing::TestWithParam<ProblemCase> {};

HelloRecord With(HelloRecord h, const std::function<void(HelloRecord&)>& f) {
  f(h);
  return h;
}

std::vector<ProblemCase> ProblemCases() {
  using T = Segment;
  const auto active = [](std::uint32_t p) {
    return Hello(RouterState::Active, p);
  };
  const auto standby = [](std::uint32_t p) {
    return Hello(RouterState::Standby, p);
  };
  return {
      {"two_active", Problem::TwoActive,
       [=](T& t) {
         t.Hear(kA, active(110));
         t.Hear(kB, active(100));
       },
       4000,
       [=](T& t) {
         t.Hear(kA, active(110));
         t.Hear(kB, active(100));
       },
       [=](T& t) { t.Hear(kB, standby(100)); }},
      {"no_active", Problem::NoActive,
       [=](T& t) {
         t.Hear(kA, standby(110));
         t.Hear(kB, Hello(RouterState::Speak, 100));
       },
       11000,
       [=](T& t) {
         t.Hear(kA, standby(110));
         t.Hear(kB, Hello(RouterState::Speak, 100));
       },
       [=](T& t) { t.Hear(kA, active(110)); }},
      {"no_standby", Problem::NoStandby, [=](T& t) { t.Hear(kA, active(110)); },
       11000, [=](T& t) { t.Hear(kA, active(110)); },
       [=](T& t) { t.Hear(kB, standby(100)); }},
      {"vip_mismatch",
       Problem::VipMismatch,
       [=](T& t) {
         t.Hear(kA, active(110));
         t.Hear(kB, With(standby(100), [](HelloRecord& h) {
                  h.virtualIp = V4(10, 0, 0, 99);
                }));
       },
       0,
       {},
       [=](T& t) { t.Hear(kB, standby(100)); }},
      {"timer_mismatch",
       Problem::TimerMismatch,
       [=](T& t) {
         t.Hear(kA, active(110));
         t.Hear(kB,
                With(standby(100), [](HelloRecord& h) { h.holdMs = 9000; }));
       },
       0,
       {},
       [=](T& t) { t.Hear(kB, standby(100)); }},
      {"auth_mismatch_text_md5",
       Problem::AuthMismatch,
       [=](T& t) {
         t.Hear(kA, With(active(110), [](HelloRecord& h) {
                  h.auth = {AuthKind::Text, "s3cret", 0};
                }));
         t.Hear(kB, With(standby(100), [](HelloRecord& h) {
                  h.auth = {AuthKind::Md5, "", 1};
                }));
       },
       0,
       {},
       [=](T& t) {
         t.Hear(kA, With(active(110), [](HelloRecord& h) {
                  h.auth = {AuthKind::Md5, "", 1};
                }));
       }},
      {"auth_mismatch_key_ids",
       Problem::AuthMismatch,
       [=](T& t) {
         t.Hear(kA, With(active(110), [](HelloRecord& h) {
                  h.auth = {AuthKind::Md5, "", 1};
                }));
         t.Hear(kB, With(standby(100), [](HelloRecord& h) {
                  h.auth = {AuthKind::Md5, "", 2};
                }));
       },
       0,
       {},
       [=](T& t) {
         t.Hear(kB, With(standby(100), [](HelloRecord& h) {
                  h.auth = {AuthKind::Md5, "", 1};
                }));
       }},
      {"default_auth",
       Problem::DefaultAuth,
       [=](T& t) {
         t.Hear(kA, With(active(110), [](HelloRecord& h) {
                  h.auth = {AuthKind::Text, "cisco", 0};
                }));
       },
       0,
       {},
       [=](T& t) { t.Hear(kA, active(110)); }},
      {"priority_tie",
       Problem::PriorityTie,
       [=](T& t) {
         t.Hear(kA, active(100));
         t.Hear(kB, standby(100));
       },
       0,
       {},
       [=](T& t) { t.Hear(kB, standby(90)); }},
      {"flapping",
       Problem::Flapping,
       [=](T& t) {
         t.HealthyPair();
         // Three changes of router within a minute, by coups.
         for (int i = 0; i < 3; ++i) {
           t.now += 20'000_ms;
           const bool bTakes = i % 2 == 0;
           t.Hear(bTakes ? kB : kA,
                  Hello(RouterState::Active, 120, OpCode::Coup));
           t.Hear(bTakes ? kA : kB, standby(100));
         }
       },
       0,
       {},
       [=](T& t) {
         // Ten quiet minutes with B active.
         t.Pass(10 * 60 * 1000, [&t, active, standby] {
           t.Hear(kB, active(120));
           t.Hear(kA, standby(100));
         });
       }},
  };
}

TEST_P(GroupProblems, RaisedWhenTheConditionHasLastedAndClearedByTheCure) {
  {
    const ProblemCase& c = GetParam();
    Segment t;
    c.cause(t);
    if (c.lastsMs > 0) {
      EXPECT_EQ(t.Problems() & Bit(c.problem), 0) << "raised at once";
      t.Pass(c.lastsMs - 2000, [&] { c.talk(t); });
      EXPECT_EQ(t.Problems() & Bit(c.problem), 0) << "raised too soon";
      t.Pass(2000, [&] { c.talk(t); });
    }
    EXPECT_NE(t.Problems() & Bit(c.problem), 0) << "not raised";
    t.NewEvents();
    c.cure(t);
    t.Pass(1000);
    EXPECT_EQ(t.Problems() & Bit(c.problem), 0) << "not cleared";
    const Lines events = t.NewEvents();
    EXPECT_NE(
        std::find(events.begin(), events.end(),
                  std::string("problem-cleared ") + ProblemName(c.problem)),
        events.end());
    // Raised exactly once, cleared exactly once.
    int raised = 0, cleared = 0;
    for (const Event& e : t.model.events()) {
      if (e.problem != c.problem) continue;
      raised += e.kind == EventKind::ProblemRaised;
      cleared += e.kind == EventKind::ProblemCleared;
    }
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(cleared, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(All, GroupProblems,
                         ::testing::ValuesIn(ProblemCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(GroupModelTest, UnknownVirtualIpOfALearningRouterIsNoMismatch) {
  Hear(kA, Hello(RouterState::Active, 110));
  HelloRecord learning = Hello(RouterState::Learn, 100);
  learning.virtualIp = V4(0, 0, 0, 0);
  Hear(kB, learning);
  EXPECT_EQ(Problems() & Bit(Problem::VipMismatch), 0);
}

TEST_F(GroupModelTest, ProblemEventsNameWhatDisagrees) {
  Hear(kA, Hello(RouterState::Active, 100));
  Hear(kB, Hello(RouterState::Standby, 100));
  const Event& e = model.events().back();
  ASSERT_EQ(e.kind, EventKind::ProblemRaised);
  EXPECT_EQ(e.problem, Problem::PriorityTie);
  EXPECT_EQ(e.detail, "10.0.0.2 and 10.0.0.3 at 100");
}

TEST_F(GroupModelTest, VersionMixOnOneInterfaceOnly) {
  Hear(kA, Hello(RouterState::Active, 110));
  HelloRecord v2 = Hello(RouterState::Active, 110);
  v2.version = 2;
  v2.group = 7;
  v2.hasIdentifier = true;
  model.Heard("eth1", kB, v2, now);
  EXPECT_EQ(Problems() & Bit(Problem::VersionMix), 0)
      << "the same address on another segment is no mix";
  model.Heard("eth0", kB, v2, now);
  EXPECT_NE(Problems() & Bit(Problem::VersionMix), 0);
  const long row2 = model.RowOf(GroupKeyView("eth0", 2, Family::Ipv4, 7));
  EXPECT_NE(model.GroupAt(static_cast<std::size_t>(row2)).problems &
                Bit(Problem::VersionMix),
            0);
  v2.virtualIp = V4(10, 0, 0, 77);
  model.Heard("eth0", kB, v2, now);
  EXPECT_EQ(Problems() & Bit(Problem::VersionMix), 0);
  EXPECT_EQ(model.GroupAt(static_cast<std::size_t>(row2)).problems &
                Bit(Problem::VersionMix),
            0);
}

TEST_F(GroupModelTest, GroupsSortByInterfaceVersionFamilyGroup) {
  HelloRecord h = Hello(RouterState::Active, 1);
  const struct {
    const char* interface;
    std::uint8_t version;
    Family family;
    std::uint16_t group;
  } heard[] = {{"eth1", 1, Family::Ipv4, 3},
               {"eth0", 2, Family::Ipv6, 1},
               {"eth0", 2, Family::Ipv4, 9},
               {"eth0", 1, Family::Ipv4, 200},
               {"eth0", 1, Family::Ipv4, 4}};
  for (const auto& k : heard) {
    h.version = k.version;
    h.group = k.group;
    h.virtualIp.family = k.family;
    model.Heard(k.interface, kA, h, now);
  }
  std::vector<std::string> order;
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    const GroupKey& k = model.GroupAt(i).key;
    order.push_back(k.interface + "/" + std::to_string(k.version) + "/" +
                    FamilyName(k.family) + "/" + std::to_string(k.group));
  }
  EXPECT_EQ(order, (Lines{"eth0/1/ipv4/4", "eth0/1/ipv4/200", "eth0/2/ipv4/9",
                          "eth0/2/ipv6/1", "eth1/1/ipv4/3"}));
}

TEST(GroupModelInput, DecodedPacketsAreCountedByKind) {
  GroupModel model;
  DecodedPacket p;
  p.kind = DecodedPacket::Kind::Malformed;
  p.reason = Malformed::TlvOverrun;
  model.HeardPacket("eth0", kA, p, 0);
  p.kind = DecodedPacket::Kind::Advertise;
  model.HeardPacket("eth0", kA, p, 0);
  p.kind = DecodedPacket::Kind::Hellos;
  p.hellos = {Hello(RouterState::Active, 1), Hello(RouterState::Active, 1)};
  p.hellos[1].group = 2;
  model.HeardPacket("eth0", kA, p, 0);
  EXPECT_EQ(model.malformed(Malformed::TlvOverrun), 1u);
  EXPECT_EQ(model.advertisements(), 1u);
  EXPECT_EQ(model.hellos(), 2u);
  EXPECT_EQ(model.GroupCount(), 2u);
}

// ---- bounds under a hostile flood ----

// `count` random hellos on `interfaces` interfaces (eth0, eth1, ...), a
// tick every 100; the time they end at.
std::int64_t Flood(GroupModel& model, int count, int interfaces,
                   std::int64_t now = 0) {
  std::mt19937 rng(1985);
  auto pick = [&](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
  };
  const std::string names[] = {"eth0", "eth1", "eth2"};
  for (int i = 0; i < count; ++i) {
    HelloRecord h;
    h.version = static_cast<std::uint8_t>(1 + pick(2));
    h.opcode = static_cast<OpCode>(pick(3));
    h.state = static_cast<RouterState>(pick(6));
    h.group = static_cast<std::uint16_t>(pick(60));
    h.priority = static_cast<std::uint32_t>(pick(4));
    h.helloMs = 1000 * static_cast<std::uint32_t>(pick(4));
    h.holdMs = 1000 * static_cast<std::uint32_t>(pick(12));
    h.virtualIp = V4(10, 0, 0, static_cast<std::uint8_t>(pick(3)));
    if (pick(2) != 0) h.virtualIp.family = Family::Ipv6;
    h.auth = {static_cast<AuthKind>(pick(3)), pick(2) ? "cisco" : "x",
              static_cast<std::uint32_t>(pick(3))};
    const IpAddress source = V4(10, 1, 0, static_cast<std::uint8_t>(pick(40)));
    now += pick(50) * 1_ms;
    model.Heard(names[pick(interfaces)], source, h, now);
    if (i % 100 == 0) model.Tick(now);
  }
  return now;
}

std::size_t RouterCount(const GroupModel& model) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    n += model.GroupAt(i).routers.size();
  }
  return n;
}

// However many interfaces a flood comes in on, the groups and routers in
// all stay within their bounds; routers that go silent make room again.
TEST(GroupModelBounds, GroupsAndRoutersInAllStayWithinTheirBounds) {
  GroupLimits limits;
  limits.maxGroups = 20;
  limits.maxAllGroups = 30;
  // Fewer than the flood keeps alive at a time.
  limits.maxAllRouters = 10;
  GroupModel model(limits);
  std::int64_t now = Flood(model, 50'000, 3);
  EXPECT_EQ(model.GroupCount(), limits.maxAllGroups);
  EXPECT_LE(RouterCount(model), limits.maxAllRouters);
  EXPECT_GE(RouterCount(model), limits.maxAllRouters - 2);
  // All fall silent and are dropped: the room is there again.
  now += 60'000_ms;
  model.Tick(now);
  EXPECT_EQ(RouterCount(model), 0u);
  Flood(model, 5'000, 3, now);
  EXPECT_LE(RouterCount(model), limits.maxAllRouters);
  EXPECT_GE(RouterCount(model), limits.maxAllRouters - 2);
}

TEST(GroupModelBounds, RandomFloodStaysWithinEveryBound) {
  GroupLimits limits;
  limits.maxGroups = 20;
  limits.maxRouters = 4;
  limits.maxEvents = 50;
  GroupModel model(limits);
  Flood(model, 50'000, 2);
  std::map<std::tuple<std::string, int, Family>, std::size_t> perKind;
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    const StandbyGroup& g = model.GroupAt(i);
    EXPECT_LE(g.routers.size(), limits.maxRouters);
    ++perKind[{g.key.interface, g.key.version, g.key.family}];
    if (i > 0) {
      EXPECT_TRUE(GroupKeyView(model.GroupAt(i - 1).key) < GroupKeyView(g.key));
    }
    // The followed active router is one of the group's.
    if (g.hasActive) {
      EXPECT_NE(g.Active(), nullptr);
    }
  }
  for (const auto& [kind, count] : perKind) EXPECT_LE(count, limits.maxGroups);
  EXPECT_LE(model.events().size(), limits.maxEvents);
  EXPECT_GT(model.droppedRouters(), 0u);
  EXPECT_GT(model.droppedGroups(), 0u);
  EXPECT_EQ(model.events().back().sequence + 1, model.nextSequence());
}

TEST(GroupModelBounds, DefaultsHoldSixteenRoutersAndDropTheStalest) {
  GroupModel model;
  HelloRecord h = Hello(RouterState::Listen, 1);
  for (std::uint8_t i = 1; i <= 17; ++i) {
    model.Heard("eth0", V4(10, 2, 0, i), h, i);
  }
  const StandbyGroup& g = model.GroupAt(0);
  ASSERT_EQ(g.routers.size(), 16u);
  EXPECT_EQ(g.droppedRouters, 1u);
  EXPECT_EQ(g.Find(RouterId{V4(10, 2, 0, 1), false, {}}), nullptr)
      << "the stalest router is the one dropped";
  EXPECT_NE(g.Find(RouterId{V4(10, 2, 0, 17), false, {}}), nullptr);
}

TEST(GroupModelReplay, SameInputGivesTheSameEvents) {
  auto run = [] {
    GroupModel m;
    std::int64_t t = 5000_ms;
    m.Heard("eth0", kA, Hello(RouterState::Active, 1), t);
    m.Heard("eth0", kB, Hello(RouterState::Active, 1), t += 100_ms);
    for (int i = 0; i < 20; ++i) m.Tick(t += 1000_ms);
    std::vector<std::string> lines;
    for (const Event& e : m.events()) {
      lines.push_back(std::to_string(e.timeUs) + " " + Line(e));
    }
    return lines;
  };
  const auto first = run();
  EXPECT_EQ(first, run());
  EXPECT_GT(first.size(), 4u);
}

}  // namespace

// Failovers as the routers tell them: one change from the old active
// router to the new one, with how long the group had none by the messages'
// own times.
struct GapCase {
  const char* name;
  // Messages after A (active at 110) and B (standby at 100) have talked
  // for half a minute: time since then, router, state, opcode; the model
  // ticks before and after each. C (priority 255) is heard first here.
  struct Step {
    std::int64_t us;
    char router;  // 'A', 'B' or 'C'
    RouterState state;
    OpCode op;
  };
  std::vector<Step> steps;
  // Every change of the active router after the half minute, as
  // "from->to how [gap in ms] [new]".
  std::vector<std::string> changes;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

std::string Change(const Event& e) {
  std::string s = (e.from.empty() ? std::string("none") : e.from) + "->" +
                  (e.to.empty() ? std::string("none") : e.to) + " " +
                  (e.how == How::Unknown ? "?" : HowName(e.how));
  if (e.hasGap) {
    char gap[32];
    std::snprintf(gap, sizeof gap, " %g", e.gapMs);
    s += gap;
  }
  if (e.newRouter) s += " new";
  return s;
}

class FailoverGap : public ::testing::TestWithParam<GapCase>, public Segment {};

TEST_P(FailoverGap, IsOneChangeTimedFromTheWire) {
  const GapCase& c = GetParam();
  HealthyPair();
  Pass(30'000, [this] { PairTalks(); });
  const std::uint64_t setUp = model.nextSequence();
  const std::int64_t start = now;
  for (const GapCase::Step& s : c.steps) {
    now = start + s.us;
    model.Tick(now);
    const IpAddress& who = s.router == 'A' ? kA : s.router == 'B' ? kB : kC;
    const std::uint32_t priority = s.router == 'A' ? 110 : s.router == 'B' ? 100 : 255;
    Hear(who, Hello(s.state, priority, s.op));
    model.Tick(now);
  }
  std::vector<std::string> changes;
  const Event* last = nullptr;
  std::uint64_t timed = 0;
  for (const Event& e : model.events()) {
    if (e.kind != EventKind::ActiveChanged || e.sequence < setUp) continue;
    changes.push_back(Change(e));
    if (e.hasGap) {
      last = &e;
      ++timed;
    }
  }
  EXPECT_EQ(changes, c.changes);
  // The group keeps the last failover's gap and counts each one.
  EXPECT_EQ(Group().gaps.count, timed);
  EXPECT_EQ(Group().hasFailover, last != nullptr);
  if (last != nullptr) {
    EXPECT_DOUBLE_EQ(Group().failoverGapMs, last->gapMs);
  }
}

using S = RouterState;
using O = OpCode;
INSTANTIATE_TEST_SUITE_P(
    Cases, FailoverGap,
    ::testing::Values(
        GapCase{"NoChangeNoEvent", {}, {}},
        // A preemption as three real routers sent it: the last active
        // hello, a coup from listen, the old one's hello in speak, the new
        // one's first hello in active. The group had none for 4.6 ms.
        GapCase{"CoupFromListenAsCaptured",
                {{0_ms, 'A', S::Active, O::Hello},
                 {20.6_ms, 'C', S::Listen, O::Coup},
                 {32.0_ms, 'A', S::Speak, O::Hello},
                 {36.6_ms, 'C', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.4 coup 4.6 new"}},
        GapCase{"CoupFromStandby",
                {{1000_ms, 'B', S::Standby, O::Coup},
                 {1001.2_ms, 'A', S::Speak, O::Hello},
                 {1003.5_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.3 coup 2.3"}},
        // A falls silent after its hello at 3 s; B hears nothing for its
        // hold time (10 s) and takes over at 13 s; the tick at 14 s drops A.
        GapCase{"SilentFailure",
                {{3000_ms, 'A', S::Active, O::Hello},
                 {3000_ms, 'B', S::Standby, O::Hello},
                 {6000_ms, 'B', S::Standby, O::Hello},
                 {9000_ms, 'B', S::Standby, O::Hello},
                 {12000_ms, 'B', S::Standby, O::Hello},
                 {13000_ms, 'B', S::Active, O::Hello},
                 {14000_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.3 silent 10000"}},
        // The same, but a tick drops A before B says active: still one
        // change, B being the standby that takes over within a hello time.
        GapCase{"SilentFailureDroppedFirst",
                {{3000_ms, 'A', S::Active, O::Hello},
                 {3000_ms, 'B', S::Standby, O::Hello},
                 {6000_ms, 'B', S::Standby, O::Hello},
                 {9000_ms, 'B', S::Standby, O::Hello},
                 {12000_ms, 'B', S::Standby, O::Hello},
                 {14000_ms, 'B', S::Standby, O::Hello},
                 {15000_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.3 silent 12000"}},
        GapCase{"Resign",
                {{3000_ms, 'A', S::Active, O::Resign},
                 {3003_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.3 resign 3"}},
        // Stepping down without a resign: its hello in another state.
        GapCase{"StateChangeWithoutResign",
                {{3000_ms, 'A', S::Speak, O::Hello},
                 {3004.5_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.3 resign 4.5"}},
        // C was never heard before its coup in state active; A was heard as
        // active 2 ms before: the group was never without one.
        GapCase{"CoupInStateActiveByANewRouter",
                {{3000_ms, 'A', S::Active, O::Hello},
                 {3002_ms, 'C', S::Active, O::Coup}},
                {"10.0.0.2->10.0.0.4 coup 0 new"}},
        // B says active from 100 ms while A still does; its coup at 200 ms
        // takes over from A, active all along.
        GapCase{"CoupAfterOverlap",
                {{100_ms, 'B', S::Active, O::Hello},
                 {150_ms, 'A', S::Active, O::Hello},
                 {200_ms, 'B', S::Active, O::Coup}},
                {"10.0.0.2->10.0.0.3 coup 0"}},
        GapCase{"CoupAfterAResign",
                {{3000_ms, 'A', S::Active, O::Resign},
                 {3040_ms, 'B', S::Active, O::Coup}},
                {"10.0.0.2->10.0.0.3 coup 40"}},
        // A steps down after B began to say active: no time without one.
        GapCase{"StoppedAfterTheNewOneStarted",
                {{100_ms, 'B', S::Active, O::Hello},
                 {200_ms, 'A', S::Speak, O::Hello}},
                {"10.0.0.2->10.0.0.3 resign 0"}},
        // Two routers saying active, neither stepping down, no coup: a
        // problem, not a stream of failovers.
        GapCase{"TwoActiveIsNoChange",
                {{100_ms, 'B', S::Active, O::Hello},
                 {3000_ms, 'A', S::Active, O::Hello},
                 {3100_ms, 'B', S::Active, O::Hello},
                 {6000_ms, 'A', S::Active, O::Hello},
                 {6100_ms, 'B', S::Active, O::Hello}},
                {}},
        // A coup long before a router became active is not how it did.
        GapCase{"AnOldCoupDoesNotCount",
                {{1000_ms, 'B', S::Standby, O::Coup},
                 {3000_ms, 'A', S::Active, O::Hello},
                 {3000_ms, 'B', S::Standby, O::Hello},
                 {6000_ms, 'A', S::Active, O::Hello},
                 {6000_ms, 'B', S::Standby, O::Hello},
                 {9000_ms, 'A', S::Active, O::Hello},
                 {9000_ms, 'B', S::Standby, O::Hello},
                 {12000_ms, 'A', S::Active, O::Resign},
                 {12001_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->10.0.0.3 resign 1"}},
        // The same router active again before any other: no change.
        GapCase{"SameRouterBackAfterAResign",
                {{3000_ms, 'A', S::Active, O::Resign},
                 {3500_ms, 'A', S::Active, O::Hello}},
                {}},
        // Nobody takes over within A's hold time after its resign: the
        // group really had no active router, and says so.
        GapCase{"ResignAndNobodyTakesOver",
                {{3000_ms, 'A', S::Active, O::Resign},
                 {3000_ms, 'B', S::Standby, O::Hello},
                 {6000_ms, 'B', S::Standby, O::Hello},
                 {9000_ms, 'B', S::Standby, O::Hello},
                 {12000_ms, 'B', S::Standby, O::Hello},
                 {15000_ms, 'B', S::Standby, O::Hello},
                 {16000_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->none resign", "none->10.0.0.3 resign 13000"}},
        GapCase{"SilentAndNobodyTakesOver",
                {{3000_ms, 'A', S::Active, O::Hello},
                 {3000_ms, 'B', S::Standby, O::Hello},
                 {6000_ms, 'B', S::Standby, O::Hello},
                 {9000_ms, 'B', S::Standby, O::Hello},
                 {12000_ms, 'B', S::Standby, O::Hello},
                 {15000_ms, 'B', S::Standby, O::Hello},
                 {18000_ms, 'B', S::Standby, O::Hello},
                 {21000_ms, 'B', S::Active, O::Hello}},
                {"10.0.0.2->none silent", "none->10.0.0.3 silent 18000"}}),
    [](const ::testing::TestParamInfo<GapCase>& i) { return i.param.name; });

// Hellos missed: the time between two messages of a router against the
// hello time the earlier one advertised.
struct MissCase {
  const char* name;
  std::uint32_t helloMs;
  std::uint32_t holdMs;
  std::vector<std::int64_t> gaps;  // between consecutive messages
  std::uint64_t hellos;
  std::uint64_t missed;
};

void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class MissedHellos : public ::testing::TestWithParam<MissCase>,
                     public Segment {};

TEST_P(MissedHellos, AreCountedPerRouter) {
  const MissCase& c = GetParam();
  HelloRecord h = Hello(RouterState::Active, 110);
  h.helloMs = c.helloMs;
  h.holdMs = c.holdMs;
  Hear(kA, h);
  for (std::int64_t gap : c.gaps) {
    now += gap * 1_ms;
    model.Tick(now);
    Hear(kA, h);
  }
  ASSERT_EQ(Group().routers.size(), 1u);
  EXPECT_EQ(Group().routers[0].hellos, c.hellos);
  EXPECT_EQ(Group().routers[0].hellosMissed, c.missed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissedHellos,
    ::testing::Values(
        MissCase{"OnTime", 3000, 10000, {3000, 3000, 3000}, 4, 0},
        MissCase{"ExactMultiples", 3000, 30000, {6000, 9000, 12000}, 4, 1 + 2 + 3},
        MissCase{"JitterUnderHalfAHelloTime", 3000, 10000, {4500, 1500, 4499}, 4, 0},
        MissCase{"JustOverHalfAHelloTime", 3000, 10000, {4501}, 2, 1},
        MissCase{"RoundedToTheNearest", 3000, 30000, {7400, 7600}, 3, 1 + 2},
        MissCase{"NoHelloTimeAdvertised", 0, 30000, {20000}, 2, 0},
        // Silent past its hold time: dropped, and heard again afresh.
        MissCase{"DroppedAndHeardAgain", 3000, 10000, {3000, 10001, 3000}, 2, 0}),
    [](const ::testing::TestParamInfo<MissCase>& i) { return i.param.name; });

TEST_F(GroupModelTest, HelloLossIsRaisedWithinTenMinutesAndClearsAfter) {
  HealthyPair();
  // A misses one hello, twice, five minutes apart: two within ten minutes.
  for (int round = 0; round < 2; ++round) {
    Pass(300'000, [this] { PairTalks(); });
    now += 6000_ms;
    PairTalks();
  }
  model.Tick(now);
  EXPECT_EQ(Problems() & Bit(Problem::HelloLoss), 0) << "two are not three";
  NewEvents();
  // A third, within ten minutes of the first.
  Pass(60'000, [this] { PairTalks(); });
  now += 6000_ms;
  PairTalks();
  EXPECT_EQ(NewEvents(), Lines{"problem hello-loss"});
  EXPECT_NE(Group().problemDetail[static_cast<int>(Problem::HelloLoss)].find(
                "10.0.0.2 missed 3"),
            std::string::npos);
  // Ten minutes after the first, two remain: cleared by time alone.
  Pass(600'000, [this] { PairTalks(); });
  EXPECT_EQ(NewEvents(), Lines{"problem-cleared hello-loss"});
  EXPECT_EQ(Group().routers[0].hellosMissed, 3u) << "the count stays";
}

TEST_F(GroupModelTest, ExpectationsNameUnknownRoutersAndTheWrongActive) {
  Expectation x;
  x.routers = {kA, kB};
  x.hasActive = true;
  x.active = kA;
  ASSERT_TRUE(model.Expect(GroupKey{"eth0", 1, Family::Ipv4, 1}, x, now));
  EXPECT_EQ(Group().routers.size(), 0u) << "held before it is heard";
  HealthyPair();
  Pass(30'000, [this] { PairTalks(); });
  EXPECT_EQ(Problems() & (Bit(Problem::UnknownRouter) |
                          Bit(Problem::UnexpectedActive) |
                          Bit(Problem::ExpectedGroupSilent)),
            0);
  NewEvents();
  // C takes over by a coup.
  Hear(kC, Hello(RouterState::Active, 255, OpCode::Coup));
  Hear(kA, Hello(RouterState::Speak, 110));
  EXPECT_EQ(NewEvents(), (Lines{"router-appeared 10.0.0.4->active",
                                "active-changed 10.0.0.2->10.0.0.4 coup",
                                "problem unknown-router",
                                "problem unexpected-active",
                                "state-changed 10.0.0.2 active->speak"}));
  EXPECT_EQ(Group().problemDetail[static_cast<int>(Problem::UnexpectedActive)],
            "10.0.0.4 instead of 10.0.0.2");
  // C goes away; A takes over again: both clear.
  Pass(12'000, [this] { Hear(kA, Hello(RouterState::Active, 110)); Hear(kB, Hello(RouterState::Standby, 100)); });
  const Lines after = NewEvents();
  EXPECT_NE(std::find(after.begin(), after.end(), "problem-cleared unknown-router"), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "problem-cleared unexpected-active"), after.end());
  EXPECT_EQ(Problems() & (Bit(Problem::UnknownRouter) | Bit(Problem::UnexpectedActive)), 0);
  // Everyone falls silent: 30 s after the last live router, it says so.
  Pass(45'000);
  EXPECT_EQ(NewEvents().back(), "problem expected-group-silent");
  Pass(1000);
  Hear(kA, Hello(RouterState::Active, 110));
  EXPECT_EQ(Problems() & Bit(Problem::ExpectedGroupSilent), 0);
}

TEST_F(GroupModelTest, AnExpectedGroupNeverHeardIsSilentAfterThirtySeconds) {
  ASSERT_TRUE(model.Expect(GroupKey{"eth0", 1, Family::Ipv4, 1}, {}, now));
  Pass(30'000);
  EXPECT_EQ(Problems(), 0) << "not before thirty seconds have passed";
  Pass(1000);
  EXPECT_EQ(Problems(), Bit(Problem::ExpectedGroupSilent));
}

// ---- VRRP and CARP: only the master advertises ----

namespace {

// A VRRP version 3 advertisement of VRID 10 every second, as the decoder
// makes it: a master in state active; priority 0 a resign.
HelloRecord Advert(std::uint32_t priority, Protocol protocol = Protocol::Vrrp) {
  HelloRecord h;
  h.protocol = protocol;
  h.version = protocol == Protocol::Carp ? 2 : 3;
  h.opcode = priority == 0 ? OpCode::Resign : OpCode::Hello;
  h.state = RouterState::Active;
  h.group = 10;
  h.priority = priority;
  h.helloMs = 1000;
  h.holdMs = 3000 + (256 - priority) * 1000 / 256;
  h.virtualIp = kVip;
  return h;
}

struct VrrpSegment : Segment {
  const StandbyGroup& Vrid(std::uint8_t version = 3,
                           Protocol protocol = Protocol::Vrrp) const {
    return model.GroupAt(static_cast<std::size_t>(model.RowOf(
        GroupKeyView("eth0", version, Family::Ipv4, 10, protocol))));
  }
  // Active changes of `protocol`'s groups since `from`, as
  // "from->to how [gap] [new]".
  std::vector<std::string> Changes(std::uint64_t from,
                                   Protocol protocol = Protocol::Vrrp) const {
    std::vector<std::string> lines;
    for (const Event& e : model.events()) {
      if (e.kind == EventKind::ActiveChanged && e.sequence >= from &&
          e.key.protocol == protocol) {
        lines.push_back(Change(e));
      }
    }
    return lines;
  }
  // `who` advertises every second for `ms`, the model ticking between.
  void Advertise(const IpAddress& who, const HelloRecord& h, std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 1000) {
      Hear(who, h);
      now += 1000_ms;
      model.Tick(now);
    }
  }
};

class VrrpModel : public ::testing::Test, public VrrpSegment {};

TEST_F(VrrpModel, TheMasterAloneIsAHealthyGroupWithoutAStandby) {
  Advertise(kA, Advert(200), 60'000);
  const StandbyGroup& g = Vrid();
  EXPECT_EQ(g.key.protocol, Protocol::Vrrp);
  ASSERT_NE(g.Active(), nullptr);
  EXPECT_EQ(g.Active()->id.source, kA);
  EXPECT_EQ(g.problems, 0) << ProblemNames(g.problems);
  // HSRP's group 10 on the same interface is another group.
  Hear(kB, Hello(RouterState::Active, 100));
  EXPECT_EQ(model.GroupCount(), 2u);
}

struct VrrpChangeCase {
  const char* name;
  // After A (priority 200) has advertised for ten seconds.
  std::function<void(VrrpSegment&)> then;
  std::vector<std::string> changes;
  Protocol protocol = Protocol::Vrrp;  // whose changes
};

void PrintTo(const VrrpChangeCase& c, std::ostream* os) { *os << c.name; }

class VrrpChanges : public ::testing::TestWithParam<VrrpChangeCase>,
                    public VrrpSegment {};

TEST_P(VrrpChanges, AreOneChangeEachTimedFromTheWire) {
  Advertise(kA, Advert(200), 10'000);
  const std::uint64_t from = model.nextSequence();
  GetParam().then(*this);
  EXPECT_EQ(Changes(from, GetParam().protocol), GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VrrpChanges,
    ::testing::Values(
        // B of higher priority starts while A still advertises; A yields.
        VrrpChangeCase{"Preempt",
                       [](VrrpSegment& s) {
                         s.now += 200_ms;
                         s.Advertise(kB, Advert(250), 10'000);
                       },
                       {"10.0.0.2->10.0.0.3 preempt 0 new"}},
        // A leaves with priority 0; B, the backup, follows 3.5 ms later.
        VrrpChangeCase{"Resign",
                       [](VrrpSegment& s) {
                         s.Hear(kA, Advert(0));
                         s.now += 3.5_ms;
                         s.Advertise(kB, Advert(100), 5'000);
                       },
                       {"10.0.0.2->10.0.0.3 resign 3.5 new"}},
        // A stops; B's master-down interval (3.609 s) runs out after A's
        // last advertisement, one second before the loop's last tick.
        VrrpChangeCase{"Silent",
                       [](VrrpSegment& s) {
                         const std::int64_t last = s.now - 1000_ms;
                         s.now = last + 3609_ms;
                         s.Advertise(kB, Advert(100), 5'000);
                       },
                       {"10.0.0.2->10.0.0.3 silent 3609 new"}},
        // B of lower priority advertises too: split brain, no failover.
        VrrpChangeCase{"LowerPriorityIsNoChange",
                       [](VrrpSegment& s) {
                         for (int i = 0; i < 5; ++i) {
                           s.Hear(kB, Advert(100));
                           s.Advertise(kA, Advert(200), 1000);
                         }
                       },
                       {}},
        // A goes silent and B takes over; A, back within ten minutes at
        // its higher priority, preempts B: a router heard before.
        VrrpChangeCase{"AReturningMasterIsNoNewRouter",
                       [](VrrpSegment& s) {
                         s.now += 3000_ms;
                         s.Advertise(kB, Advert(100), 60'000);
                         s.Advertise(kA, Advert(200), 3'000);
                       },
                       {"10.0.0.2->10.0.0.3 silent 4000 new",
                        "10.0.0.3->10.0.0.2 preempt 0"}},
        // CARP: the lower skew preempts.
        VrrpChangeCase{"CarpLowerSkewPreempts",
                       [](VrrpSegment& s) {
                         HelloRecord a = Advert(0, Protocol::Carp);
                         a.opcode = OpCode::Hello;
                         a.skew = 100;
                         s.Advertise(kA, a, 3000);
                         HelloRecord b = a;
                         b.skew = 0;
                         s.Advertise(kB, b, 3000);
                       },
                       {"none->10.0.0.2 ?", "10.0.0.2->10.0.0.3 preempt 0 new"},
                       Protocol::Carp}),
    [](const ::testing::TestParamInfo<VrrpChangeCase>& i) {
      return i.param.name;
    });

TEST_F(VrrpModel, SplitBrainIsTwoActive) {
  Advertise(kA, Advert(200), 5000);
  for (int i = 0; i < 3; ++i) {
    Hear(kB, Advert(100));
    Advertise(kA, Advert(200), 1000);
  }
  EXPECT_NE(Vrid().problems & Bit(Problem::TwoActive), 0);
  EXPECT_EQ(Vrid().Active()->id.source, kA) << "the master stays the master";
  Advertise(kA, Advert(200), 5000);
  EXPECT_EQ(Vrid().problems & Bit(Problem::TwoActive), 0) << "B fell silent";
}

// A master outranked becomes a backup at once: only a router that goes on
// advertising as master beside one of higher rank (or a lower one beside the
// master) is a split brain. Each case as the wire had it, the model ticking
// every second; whether two-active was ever raised, and each router's role
// at the end.
struct TwoActiveCase {
  const char* name;
  std::function<void(VrrpSegment&)> wire;
  bool twoActive;
  std::string roles;  // "10.0.0.2 backup, 10.0.0.3 master"
  Protocol protocol = Protocol::Vrrp;
};

void PrintTo(const TwoActiveCase& c, std::ostream* os) { *os << c.name; }

class VrrpTwoActive : public ::testing::TestWithParam<TwoActiveCase>,
                      public VrrpSegment {
 public:
  // `who` advertises `h` at `atMs` into the capture, the model having
  // ticked every whole second before.
  void At(std::int64_t atMs, const IpAddress& who, const HelloRecord& h) {
    const std::int64_t at = start + atMs * 1000;
    while ((now / 1000_ms + 1) * 1000_ms < at) {
      now = (now / 1000_ms + 1) * 1000_ms;
      model.Tick(now);
    }
    now = at;
    Hear(who, h);
  }
  std::int64_t start = now;
};

// VRRP version 2 at an interval of 10 s.
HelloRecord TenSecondAdvert(std::uint32_t priority,
                            Protocol protocol = Protocol::Vrrp) {
  HelloRecord h = Advert(priority, protocol);
  h.helloMs = 10000;
  h.holdMs = 30000 + (256 - priority) * 10000 / 256;
  return h;
}

TEST_P(VrrpTwoActive, IsRaisedOnlyForASplitBrain) {
  const TwoActiveCase& c = GetParam();
  c.wire(*this);
  bool raised = false;
  for (const Event& e : model.events()) {
    raised = raised || (e.kind == EventKind::ProblemRaised &&
                        e.problem == Problem::TwoActive);
  }
  EXPECT_EQ(raised, c.twoActive);
  std::string roles;
  const StandbyGroup& g = Vrid(c.protocol == Protocol::Carp ? 2 : 3, c.protocol);
  for (const Router& r : g.routers) {
    roles += (roles.empty() ? "" : ", ") + ToText(r.id.source) + " " +
             RoleName(c.protocol, r.state, r.lastOpcode);
  }
  EXPECT_EQ(roles, c.roles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VrrpTwoActive,
    ::testing::Values(
        // As real routers sent it: A's last advertisement, then B of higher
        // priority preempts and A is never heard again as master.
        TwoActiveCase{"PreemptionOnTheWire",
                      [](VrrpSegment& s) {
                        auto& t = static_cast<VrrpTwoActive&>(s);
                        t.At(7'362, kA, TenSecondAdvert(95));
                        t.At(17'362, kA, TenSecondAdvert(95));
                        // Until A's master-down interval runs out.
                        for (std::int64_t at :
                             {22'217, 31'224, 40'231, 49'238}) {
                          t.At(at, kB, TenSecondAdvert(100));
                        }
                        t.At(53'000, kB, TenSecondAdvert(100));
                      },
                      false, "10.0.0.2 backup, 10.0.0.3 master"},
        // The same, but A goes on advertising: now it is a split brain.
        TwoActiveCase{"OutrankedMasterGoesOnAdvertising",
                      [](VrrpSegment& s) {
                        auto& t = static_cast<VrrpTwoActive&>(s);
                        t.At(0, kA, TenSecondAdvert(95));
                        for (std::int64_t at = 2'000; at < 60'000;
                             at += 10'000) {
                          t.At(at, kB, TenSecondAdvert(100));
                          t.At(at + 5'000, kA, TenSecondAdvert(95));
                        }
                      },
                      true, "10.0.0.2 master, 10.0.0.3 master"},
        // A router of lower rank advertising beside the master.
        TwoActiveCase{"LowerRankBesideTheMaster",
                      [](VrrpSegment& s) {
                        auto& t = static_cast<VrrpTwoActive&>(s);
                        for (std::int64_t at = 0; at < 60'000;
                             at += 10'000) {
                          t.At(at, kA, TenSecondAdvert(200));
                          t.At(at + 5'000, kB, TenSecondAdvert(100));
                        }
                      },
                      true, "10.0.0.2 master, 10.0.0.3 master"},
        TwoActiveCase{"Resign",
                      [](VrrpSegment& s) {
                        auto& t = static_cast<VrrpTwoActive&>(s);
                        t.At(0, kA, TenSecondAdvert(200));
                        t.At(10'000, kA, TenSecondAdvert(0));
                        for (std::int64_t at = 10'004; at < 45'000;
                             at += 10'000) {
                          t.At(at, kB, TenSecondAdvert(100));
                        }
                      },
                      false, "10.0.0.2 resigned, 10.0.0.3 master"},
        TwoActiveCase{"SilentFailover",
                      [](VrrpSegment& s) {
                        auto& t = static_cast<VrrpTwoActive&>(s);
                        t.At(0, kA, TenSecondAdvert(200));
                        t.At(10'000, kA, TenSecondAdvert(200));
                        for (std::int64_t at = 46'100; at < 90'000;
                             at += 10'000) {
                          t.At(at, kB, TenSecondAdvert(100));
                        }
                      },
                      false, "10.0.0.3 master"},
        // CARP: the lower skew takes over, the other becomes a backup.
        TwoActiveCase{"CarpPreemption",
                      [](VrrpSegment& s) {
                        auto& t = static_cast<VrrpTwoActive&>(s);
                        HelloRecord a = TenSecondAdvert(0, Protocol::Carp);
                        a.opcode = OpCode::Hello;
                        a.skew = 100;
                        HelloRecord b = a;
                        b.skew = 0;
                        t.At(0, kA, a);
                        t.At(10'000, kA, a);
                        for (std::int64_t at = 12'000; at < 45'000;
                             at += 10'000) {
                          t.At(at, kB, b);
                        }
                      },
                      false, "10.0.0.2 backup, 10.0.0.3 master",
                      Protocol::Carp}),
    [](const ::testing::TestParamInfo<TwoActiveCase>& i) {
      return i.param.name;
    });

// The master taken over from is told as a backup from that advertisement
// on, and is no standby: a VRRP group's backups are not heard as such.
TEST_F(VrrpModel, AnOutrankedMasterIsABackupAtOnce) {
  Advertise(kA, Advert(100), 3000);
  NewEvents();
  Hear(kB, Advert(200));
  EXPECT_EQ(NewEvents(),
            (Lines{"router-appeared 10.0.0.3->master",
                   "active-changed 10.0.0.2->10.0.0.3 preempt",
                   "state-changed 10.0.0.2 master->backup"}));
  EXPECT_EQ(Vrid().Standby(), nullptr);
  // It advertises again as master: a split brain once it lasts.
  Hear(kA, Advert(100));
  EXPECT_EQ(NewEvents(), (Lines{"state-changed 10.0.0.2 backup->master"}));
  Advertise(kB, Advert(200), 2000);
  Hear(kA, Advert(100));
  Advertise(kB, Advert(200), 1000);
  EXPECT_NE(Vrid().problems & Bit(Problem::TwoActive), 0u);
  EXPECT_EQ(Vrid().Active()->id.source, kB) << "no preemption back";
}

// VRRP's own problems, each raised by what routers send and gone with it.
struct VrrpProblemCase {
  const char* name;
  Problem problem;
  std::function<void(VrrpSegment&)> cause;
  std::string detail;
};

void PrintTo(const VrrpProblemCase& c, std::ostream* os) { *os << c.name; }

class VrrpProblems : public ::testing::TestWithParam<VrrpProblemCase>,
                     public VrrpSegment {};

TEST_P(VrrpProblems, AreRaisedWithWhatDisagrees) {
  const VrrpProblemCase& c = GetParam();
  c.cause(*this);
  const StandbyGroup& g = Vrid();
  EXPECT_NE(g.problems & Bit(c.problem), 0) << ProblemNames(g.problems);
  EXPECT_EQ(g.problemDetail[static_cast<int>(c.problem)], c.detail);
  // Only A goes on: after its master-down interval the rest is gone.
  Advertise(kA, Advert(200), 6000);
  EXPECT_EQ(Vrid().problems & Bit(c.problem), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VrrpProblems,
    ::testing::Values(
        VrrpProblemCase{"OwnerConflict", Problem::OwnerConflict,
                        [](VrrpSegment& s) {
                          s.Hear(kB, Advert(255));
                          s.Hear(kC, Advert(255));
                        },
                        "10.0.0.3, 10.0.0.4"},
        VrrpProblemCase{"ChecksumVariant", Problem::ChecksumVariant,
                        [](VrrpSegment& s) {
                          HelloRecord h = Advert(100);
                          h.checksumVariant = true;
                          s.Hear(kB, h);
                        },
                        "10.0.0.3"},
        // Two clusters that picked the same VRID on one segment.
        VrrpProblemCase{"AddressLists", Problem::VipMismatch,
                        [](VrrpSegment& s) {
                          HelloRecord a = Advert(200);
                          a.moreVirtualIps = {kC};
                          s.Hear(kA, a);
                          s.Hear(kB, Advert(100));
                        },
                        "10.0.0.2 10.0.0.1 10.0.0.4, 10.0.0.3 10.0.0.1"},
        VrrpProblemCase{"VersionsTwoAndThreeOnOneVrid", Problem::VersionMix,
                        [](VrrpSegment& s) {
                          s.Hear(kA, Advert(200));
                          HelloRecord v2 = Advert(200);
                          v2.version = 2;
                          s.Hear(kB, v2);
                        },
                        ""}),
    [](const ::testing::TestParamInfo<VrrpProblemCase>& i) {
      return i.param.name;
    });

TEST_F(VrrpModel, MastersOfOtherPrioritiesHaveNoTimerMismatch) {
  Hear(kA, Advert(200));
  Hear(kB, Advert(100));  // another master-down interval, same interval
  EXPECT_EQ(Vrid().problems & Bit(Problem::TimerMismatch), 0);
  HelloRecord slow = Advert(100);
  slow.helloMs = 2000;
  Hear(kB, slow);
  EXPECT_NE(Vrid().problems & Bit(Problem::TimerMismatch), 0);
}

// A flood of every VRID of both versions and every CARP virtual host, each
// from many forged sources, while an HSRP group goes on: VRRP and CARP stay
// within their bounds (255 numbers each, 16 routers a group) and the HSRP
// group loses nothing, no router, no change, no problem.
TEST_F(VrrpModel, AFloodOfEveryVridLeavesHsrpAsItWas) {
  Hear(kA, Hello(RouterState::Active, 110));
  Hear(kB, Hello(RouterState::Standby, 100));
  const std::uint64_t before = model.nextSequence();
  for (int round = 0; round < 6; ++round) {
    for (const Protocol protocol : {Protocol::Vrrp, Protocol::Carp}) {
      for (int group = 1; group <= 255; ++group) {
        for (std::uint8_t source = 1; source <= 20; ++source) {
          HelloRecord h = Advert(static_cast<std::uint32_t>(source) * 12,
                                 protocol);
          h.group = static_cast<std::uint16_t>(group);
          h.version = protocol == Protocol::Carp ? 2 : 2 + round % 2;
          h.skew = source;
          Hear(V4(10, 9, static_cast<std::uint8_t>(round), source), h);
        }
      }
    }
    Pass(1000);
    Hear(kA, Hello(RouterState::Active, 110));
    Hear(kB, Hello(RouterState::Standby, 100));
  }
  std::map<std::pair<Protocol, int>, std::size_t> perKind;
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    const StandbyGroup& g = model.GroupAt(i);
    ++perKind[{g.key.protocol, g.key.version}];
    EXPECT_LE(g.routers.size(), GroupLimits().maxRouters);
  }
  EXPECT_EQ(perKind[std::make_pair(Protocol::Vrrp, 2)], 255u);
  EXPECT_EQ(perKind[std::make_pair(Protocol::Vrrp, 3)], 255u);
  EXPECT_EQ(perKind[std::make_pair(Protocol::Carp, 2)], 255u);
  const StandbyGroup& hsrp = model.GroupAt(static_cast<std::size_t>(
      model.RowOf(GroupKeyView("eth0", 1, Family::Ipv4, 1))));
  ASSERT_EQ(hsrp.routers.size(), 2u);
  ASSERT_NE(hsrp.Active(), nullptr);
  EXPECT_EQ(hsrp.Active()->id.source, kA);
  EXPECT_EQ(hsrp.problems, 0);
  for (const Event& e : model.events()) {
    if (e.sequence < before) continue;
    EXPECT_NE(e.key.protocol, Protocol::Hsrp) << Line(e);
  }
}

}  // namespace
