// GLBP groups in the model: the gateway followed as HSRP's active router
// is, and beside it each forwarder's router, its moves timed from the wire,
// and the forwarders' problems raised and cleared.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "group_model.h"

namespace {

using namespace standora;

constexpr std::int64_t kMs = 1000;  // the model's clock counts microseconds

IpAddress V4(std::uint8_t d) {
  const std::uint8_t w[4] = {10, 0, 0, d};
  return IpAddress::V4(w);
}

const IpAddress kA = V4(2);
const IpAddress kB = V4(3);

ForwarderReport Fwd(std::uint8_t number, bool active,
                    std::uint8_t weight = 100) {
  ForwarderReport f;
  f.number = number;
  f.state = active ? ForwarderReport::kActive : ForwarderReport::kListen;
  f.priority = active ? 167 : 135;
  f.weight = weight;
  f.mac = {0x00, 0x07, 0xb4, 0x00, 0x01, number};
  return f;
}

// A router's hello: its gateway state and which of forwarders 1-4 it
// forwards (the others it listens for).
HelloRecord Hello(std::uint8_t owner, RouterState state,
                  std::vector<std::uint8_t> mine) {
  HelloRecord h;
  h.protocol = Protocol::Glbp;
  h.version = 1;
  h.state = state;
  h.group = 1;
  h.priority = state == RouterState::Active ? 110 : 100;
  h.helloMs = 3000;
  h.holdMs = 10000;
  h.virtualIp = V4(1);
  h.hasIdentifier = true;
  h.identifier = {0x52, 0x54, 0, 0, 0, owner};
  for (std::uint8_t n = 1; n <= 4; ++n) {
    bool active = false;
    for (std::uint8_t m : mine) active = active || m == n;
    h.forwarders.push_back(Fwd(n, active));
  }
  return h;
}

std::string Line(const Event& e) {
  std::string s = EventName(e.kind);
  switch (e.kind) {
    case EventKind::ProblemRaised:
      return s + " " + ProblemName(e.problem) + ": " + e.detail;
    case EventKind::ProblemCleared:
      return s + " " + ProblemName(e.problem);
    case EventKind::ForwarderMoved:
      return s + " " + std::to_string(e.forwarder) + " " + e.from + "->" +
             e.to + " gap " + DurationWords(e.gapMs);
    case EventKind::ActiveChanged:
      return s + " " + (e.from.empty() ? "none" : e.from) + "->" +
             (e.to.empty() ? "none" : e.to) + " " + HowName(e.how);
    default:
      return s + " " + ToText(e.source) + " " + e.from + "->" + e.to;
  }
}

using Lines = std::vector<std::string>;

class GlbpModel : public ::testing::Test {
 protected:
  void Hear(const IpAddress& source, const HelloRecord& h) {
    model.Heard("eth0", source, h, now);
  }
  // Time passes a second at a time as the program ticks; `every3s` runs
  // whenever three seconds have passed.
  void Pass(std::int64_t ms, const std::function<void()>& every3s = {}) {
    for (std::int64_t t = 0; t < ms; t += 1000) {
      now += 1000 * kMs;
      if (every3s && (now / (1000 * kMs)) % 3 == 0) every3s();
      model.Tick(now);
    }
  }
  Lines NewEvents(bool appearances = false) {
    Lines lines;
    for (const Event& e : model.events()) {
      if (e.sequence < seen) continue;
      if (!appearances && (e.kind == EventKind::RouterAppeared ||
                           e.kind == EventKind::StateChanged)) {
        continue;
      }
      lines.push_back(Line(e));
    }
    seen = model.nextSequence();
    return lines;
  }
  const StandbyGroup& Group() const {
    return model.GroupAt(static_cast<std::size_t>(model.RowOf(
        GroupKeyView("eth0", 1, Family::Ipv4, 1, Protocol::Glbp))));
  }
  // Forwarders 1-4 by their router: "10.0.0.2 10.0.0.2 10.0.0.3 none".
  std::string Owners() const {
    std::string s;
    for (const Forwarder& f : Group().forwarders) {
      s += (s.empty() ? "" : " ") +
           (f.hasActive ? ToText(f.active.source) : std::string("none"));
    }
    return s;
  }
  // A the gateway forwarding 1 and 2, B standby forwarding 3 and 4.
  void Pair() {
    Hear(kA, Hello(1, RouterState::Active, {1, 2}));
    Hear(kB, Hello(2, RouterState::Standby, {3, 4}));
    lastPair = now;
  }

  GroupModel model;
  std::int64_t now = 1'000'000'000;
  std::uint64_t seen = 0;
  std::int64_t lastPair = 0;  // when both last said hello
};

TEST_F(GlbpModel, APairSharesTheForwardersQuietly) {
  Pair();
  EXPECT_EQ(NewEvents(), (Lines{"active-changed none->10.0.0.2 "}));
  Pass(60'000, [this] { Pair(); });
  EXPECT_EQ(NewEvents(), Lines{});
  EXPECT_EQ(Owners(), "10.0.0.2 10.0.0.2 10.0.0.3 10.0.0.3");
  EXPECT_EQ(Group().Standby()->id.source, kB);
  EXPECT_EQ(Group().problems, 0u);
}

// B stops: at its hold time A takes its forwarders over, each move timed
// from B's last report of it as active to A's first.
TEST_F(GlbpModel, ARouterFailsAndItsForwardersMoveTimedFromTheWire) {
  Pair();
  Pass(30'000, [this] { Pair(); });
  NewEvents();
  const std::int64_t lastOfB = lastPair;
  Pass(10'000, [this] { Hear(kA, Hello(1, RouterState::Active, {1, 2})); });
  EXPECT_EQ(NewEvents(), (Lines{"router-silent 10.0.0.3 standby->"}));
  EXPECT_EQ(Owners(), "10.0.0.2 10.0.0.2 none none");
  now = lastOfB + 10'500 * kMs;
  Hear(kA, Hello(1, RouterState::Active, {1, 2, 3, 4}));
  EXPECT_EQ(NewEvents(), (Lines{"forwarder-moved 3 10.0.0.3->10.0.0.2 gap "
                                "10.500 s",
                                "forwarder-moved 4 10.0.0.3->10.0.0.2 gap "
                                "10.500 s"}));
  EXPECT_EQ(Owners(), "10.0.0.2 10.0.0.2 10.0.0.2 10.0.0.2");
  EXPECT_EQ(Group().FindForwarder(3)->moves, 1u);
  Pass(60'000,
       [this] { Hear(kA, Hello(1, RouterState::Active, {1, 2, 3, 4})); });
  EXPECT_EQ(NewEvents(), Lines{}) << "no forwarder went missing";
}

// The gateway fails: B becomes the gateway (one change, silent) and takes
// A's forwarders.
TEST_F(GlbpModel, TheGatewayFailsAndBothRolesMove) {
  Pair();
  Pass(30'000, [this] { Pair(); });
  NewEvents();
  Pass(12'000, [this] { Hear(kB, Hello(2, RouterState::Standby, {3, 4})); });
  NewEvents();
  Hear(kB, Hello(2, RouterState::Active, {1, 2, 3, 4}));
  const Lines events = NewEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "active-changed 10.0.0.2->10.0.0.3 silent");
  EXPECT_EQ(events[1].rfind("forwarder-moved 1 10.0.0.2->10.0.0.3 gap ", 0),
            0u);
  EXPECT_EQ(events[2].rfind("forwarder-moved 2 10.0.0.2->10.0.0.3 gap ", 0),
            0u);
  EXPECT_EQ(Owners(), "10.0.0.3 10.0.0.3 10.0.0.3 10.0.0.3");
}

// A router hands a forwarder over while still reporting it: it keeps it
// until it stops, and the move then had no gap.
TEST_F(GlbpModel, AHandOverWithOverlapHasNoGap) {
  Pair();
  NewEvents();
  Pass(3'000);
  Hear(kB, Hello(2, RouterState::Standby, {1, 3, 4}));
  EXPECT_EQ(Owners(), "10.0.0.2 10.0.0.2 10.0.0.3 10.0.0.3");
  Pass(1'000);
  Hear(kA, Hello(1, RouterState::Active, {2}));
  EXPECT_EQ(NewEvents(),
            (Lines{"forwarder-moved 1 10.0.0.2->10.0.0.3 gap 0 ms"}));
  // Back to where it was: a move again.
  Hear(kB, Hello(2, RouterState::Standby, {3, 4}));
  Hear(kA, Hello(1, RouterState::Active, {1, 2}));
  EXPECT_EQ(Owners(), "10.0.0.2 10.0.0.2 10.0.0.3 10.0.0.3");
  EXPECT_EQ(Group().FindForwarder(1)->moves, 2u);
  NewEvents();
  // Stopped first and taken two seconds later: from the stop.
  Hear(kA, Hello(1, RouterState::Active, {1}));
  Pass(2'000);
  Hear(kB, Hello(2, RouterState::Standby, {2, 3, 4}));
  EXPECT_EQ(NewEvents(),
            (Lines{"forwarder-moved 2 10.0.0.2->10.0.0.3 gap 2.000 s"}));
}

// Nobody takes over: the forwarder is missing once a hold time has passed
// since it lost its router, and no longer when one takes it.
TEST_F(GlbpModel, AForwarderNobodyTakesIsMissingUntilOneDoes) {
  Pair();
  Pass(30'000, [this] { Pair(); });
  NewEvents();
  Pass(20'000, [this] { Hear(kA, Hello(1, RouterState::Active, {1, 2})); });
  EXPECT_EQ(NewEvents(), (Lines{"router-silent 10.0.0.3 standby->"}))
      << "not missing yet: a hold time after B was dropped";
  Pass(3'000, [this] { Hear(kA, Hello(1, RouterState::Active, {1, 2})); });
  EXPECT_EQ(NewEvents(), (Lines{"problem forwarder-missing: forwarder 3, "
                                "forwarder 4"}));
  Hear(kA, Hello(1, RouterState::Active, {1, 2, 3, 4}));
  const Lines events = NewEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], "problem-cleared forwarder-missing");
}

// A baseline lists which router forwards which forwarder: a forwarder taken
// by another is unexpected, and so again expected when it returns.
TEST_F(GlbpModel, ABaselineNamesTheForwardersRouters) {
  Expectation x;
  x.routers = {kA, kB};
  x.hasActive = true;
  x.active = kA;
  x.forwarders = {{3, true, kB}, {4, true, kB}};
  ASSERT_TRUE(model.Expect(
      GroupKey{"eth0", 1, Family::Ipv4, 1, Protocol::Glbp}, x, now));
  Pair();
  Pass(3'000, [this] { Pair(); });
  NewEvents();
  EXPECT_EQ(Group().problems, 0u);
  Hear(kB, Hello(2, RouterState::Standby, {3}));
  Hear(kA, Hello(1, RouterState::Active, {1, 2, 4}));
  EXPECT_EQ(NewEvents(),
            (Lines{"forwarder-moved 4 10.0.0.3->10.0.0.2 gap 0 ms",
                   "problem unexpected-active: forwarder 4 10.0.0.2 instead "
                   "of 10.0.0.3"}));
  Hear(kA, Hello(1, RouterState::Active, {1, 2}));
  Hear(kB, Hello(2, RouterState::Standby, {3, 4}));
  // A lets it go first: for that moment nobody forwards it, which is no
  // router other than expected.
  EXPECT_EQ(NewEvents(),
            (Lines{"problem-cleared unexpected-active",
                   "forwarder-moved 4 10.0.0.2->10.0.0.3 gap 0 ms"}));
}

// Sequences as real routers sent them, hello time 10 s: a message of
// forwarders alone is a router's report on them (a takeover, sent at once),
// a silent router's forwarder taken over is a move from it, and a gateway's
// priority 0 gives its role up. Every change of the gateway and every
// forwarder's move, at its time into the capture, and never two-active.
struct WireMessage {
  std::int64_t atMs;
  std::uint8_t from;  // the router: 10.0.0.N or fe80::N
  bool hello;         // else forwarders alone
  RouterState state;
  std::uint32_t priority;
  std::vector<std::pair<std::uint8_t, bool>> forwarders;  // number, active
};

struct WireCase {
  const char* name;
  Family family;
  std::vector<WireMessage> messages;
  Lines changes;  // "50.355 forwarder-moved 2 10.0.0.2->10.0.0.1 gap 0 ms"
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

IpAddress RouterAddress(Family family, std::uint8_t n) {
  if (family == Family::Ipv4) return V4(n);
  std::uint8_t a[16] = {0xfe, 0x80};
  a[15] = n;
  return IpAddress::V6(a);
}

HelloRecord WireRecord(Family family, const WireMessage& m) {
  HelloRecord h;
  h.protocol = Protocol::Glbp;
  h.version = 1;
  h.group = 1;
  h.hasIdentifier = true;
  h.identifier = {0x52, 0x54, 0, 0, 0, m.from};
  h.virtualIp.family = family;
  h.forwardersOnly = !m.hello;
  if (m.hello) {
    h.state = m.state;
    h.priority = m.priority;
    h.opcode = m.state == RouterState::Active && m.priority == 0
                   ? OpCode::Resign
                   : OpCode::Hello;
    h.helloMs = 10'000;
    h.holdMs = 20'000;
    h.virtualIp = family == Family::Ipv4 ? V4(100) : RouterAddress(family, 99);
  }
  for (const auto& [number, active] : m.forwarders) {
    ForwarderReport f = Fwd(number, active);
    if (!m.hello) f.priority = static_cast<std::uint8_t>(m.priority);
    h.forwarders.push_back(f);
  }
  return h;
}

class GlbpWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(GlbpWire, ChangesAndMovesAsTheRoutersMadeThem) {
  const WireCase& c = GetParam();
  GroupModel model;
  const std::int64_t start = 1'000'000'000;
  std::int64_t now = start;
  auto tickUntil = [&](std::int64_t at) {
    while ((now / (1000 * kMs) + 1) * 1000 * kMs < at) {
      now = (now / (1000 * kMs) + 1) * 1000 * kMs;
      model.Tick(now);
    }
  };
  for (const WireMessage& m : c.messages) {
    tickUntil(start + m.atMs * kMs);
    now = start + m.atMs * kMs;
    model.Heard("eth0", RouterAddress(c.family, m.from),
                WireRecord(c.family, m), now);
  }
  tickUntil(now + 5'000 * kMs);
  Lines changes;
  for (const Event& e : model.events()) {
    if (e.kind != EventKind::ActiveChanged &&
        e.kind != EventKind::ForwarderMoved &&
        e.kind != EventKind::ProblemRaised) {
      continue;
    }
    char at[32];
    std::snprintf(at, sizeof at, "%.3f ",
                  static_cast<double>(e.timeUs - start) / 1e6);
    std::string line = at + Line(e);
    if (e.kind == EventKind::ActiveChanged && e.hasGap) {
      line += " gap " + DurationWords(e.gapMs);
    }
    changes.push_back(line);
  }
  EXPECT_EQ(changes, c.changes);
}

constexpr auto kActive = RouterState::Active;
constexpr auto kStandby = RouterState::Standby;

INSTANTIATE_TEST_SUITE_P(
    RealRouters, GlbpWire,
    ::testing::Values(
        // .1 (the gateway) takes forwarder 2 from .2 with a message of that
        // forwarder alone, a moment after .2's hello still reported it: it
        // never lacked a router.
        WireCase{"AForwarderTakenByAMessageOfItAlone",
                 Family::Ipv4,
                 {{30'000, 1, true, kActive, 110, {{2, false}}},
                  {30'100, 2, true, kStandby, 100, {{1, true}, {2, true}}},
                  {40'000, 1, true, kActive, 110, {{2, false}}},
                  {40'355, 2, true, kStandby, 100, {{1, true}, {2, true}}},
                  {50'000, 1, true, kActive, 110, {{2, false}}},
                  {50'355, 2, true, kStandby, 100, {{1, true}, {2, true}}},
                  {50'356, 1, false, kActive, 167, {{2, true}}},
                  {58'557, 2, true, kStandby, 100, {{1, true}}},
                  {58'776, 1, true, kActive, 110, {{2, true}}},
                  {68'557, 2, true, kStandby, 100, {{1, true}}},
                  {68'776, 1, true, kActive, 110, {{2, true}}}},
                 {"30.000 active-changed none->10.0.0.1 ",
                  "50.356 forwarder-moved 2 10.0.0.2->10.0.0.1 gap 0 ms"}},
        // .1 goes silent; .2 becomes the gateway when .1's hold time has run
        // out, and takes forwarder 2 a little later: a move from .1, dropped
        // by then, timed from .1's last report of it.
        WireCase{"ASilentRoutersForwarderTakenOver",
                 Family::Ipv4,
                 {{8'340, 1, true, kActive, 110, {{2, true}}},
                  {8'879, 2, true, kStandby, 100, {{1, true}}},
                  {18'340, 1, true, kActive, 110, {{2, true}}},
                  {18'879, 2, true, kStandby, 100, {{1, true}}},
                  {28'340, 1, true, kActive, 110, {{2, true}}},
                  {28'879, 2, true, kStandby, 100, {{1, true}}},
                  {38'879, 2, true, kStandby, 100, {{1, true}}},
                  {48'879, 2, true, kActive, 100, {{1, true}}},
                  {49'673, 2, false, kActive, 135, {{2, true}}},
                  {58'484, 2, true, kActive, 100, {{1, true}, {2, true}}}},
                 {"8.340 active-changed none->10.0.0.1 ",
                  "48.879 active-changed 10.0.0.1->10.0.0.2 silent gap "
                  "20.539 s",
                  "49.673 forwarder-moved 2 10.0.0.1->10.0.0.2 gap 21.333 s"}},
        // fe80::1 reports forwarder 1, then steps down with priority 0;
        // fe80::2, first heard in a message of forwarders alone, takes the
        // forwarder and the gateway 2 ms later. fe80::1 is never heard
        // again.
        WireCase{"AGatewayStepsDownWithPriorityZero",
                 Family::Ipv6,
                 {{0, 1, false, kActive, 160, {{1, true}}},
                  {0, 1, true, kActive, 0, {}},
                  {2, 2, false, kActive, 160, {{1, true}}},
                  {2, 2, true, kActive, 100, {{1, true}, {2, true}}},
                  {9'863, 2, true, kActive, 100, {{1, true}, {2, true}}},
                  {19'863, 2, true, kActive, 100, {{1, true}, {2, true}}},
                  {29'863, 2, true, kActive, 100, {{1, true}, {2, true}}}},
                 {"0.002 forwarder-moved 1 fe80::1->fe80::2 gap 2 ms",
                  "0.002 active-changed fe80::1->fe80::2 resign gap 2 ms"}}),
    [](const auto& i) { return i.param.name; });

// A router first heard in a message of forwarders alone is in the group
// with no gateway state, priority or timers of its own until its hello, and
// is held as long as the group's routers are.
TEST_F(GlbpModel, ARouterHeardFirstInForwarderReports) {
  Pair();
  NewEvents();
  HelloRecord alone;
  alone.protocol = Protocol::Glbp;
  alone.group = 1;
  alone.hasIdentifier = true;
  alone.identifier = {0x52, 0x54, 0, 0, 0, 3};
  alone.virtualIp.family = Family::Ipv4;
  alone.forwardersOnly = true;
  alone.forwarders = {Fwd(3, false)};
  const IpAddress c = V4(4);
  Hear(c, alone);
  EXPECT_EQ(NewEvents(true), (Lines{"router-appeared 10.0.0.4 ->initial"}));
  const Router* r = Group().Find(RouterId{c, true, alone.identifier});
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->sentHello);
  EXPECT_EQ(r->holdMs, 10'000u) << "the group's hold time";
  EXPECT_TRUE(r->ListensFor(3));
  // A second report merges: forwarder 3 is still listened for.
  alone.forwarders = {Fwd(4, false)};
  Hear(c, alone);
  EXPECT_TRUE(r->ListensFor(3));
  EXPECT_TRUE(r->ListensFor(4));
  EXPECT_EQ(Owners(), "10.0.0.2 10.0.0.2 10.0.0.3 10.0.0.3");
  Pass(11'000, [this] { Pair(); });
  EXPECT_EQ(NewEvents(true), (Lines{"router-silent 10.0.0.4 initial->"}));
}

struct ProblemCase {
  const char* name;
  // What A and B say (A is the gateway).
  HelloRecord a, b;
  std::string raised;  // "problem name: detail"
  HelloRecord cureA;   // what A says once cured
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

HelloRecord With(HelloRecord h, const std::function<void(HelloRecord&)>& f) {
  f(h);
  return h;
}

std::vector<ProblemCase> ProblemCases() {
  const HelloRecord a = Hello(1, RouterState::Active, {1, 2});
  const HelloRecord b = Hello(2, RouterState::Standby, {3, 4});
  return {
      {"OneForwarderTwoMacs",
       With(a, [](HelloRecord& h) { h.forwarders[2].mac[5] = 9; }), b,
       "problem mac-mismatch: forwarder 3: 00:07:b4:00:01:09 from 10.0.0.2, "
       "00:07:b4:00:01:03 from 10.0.0.3",
       a},
      {"ForwardingWithWeightZero",
       With(a, [](HelloRecord& h) {
         h.forwarders[0].weight = 0;
         h.forwarders[1].weight = 0;
       }),
       b, "problem weight-zero: 10.0.0.2 forwarder 1, 10.0.0.2 forwarder 2",
       a},
      // Listening with weight 0 is how a router gives its share up: no
      // problem while it forwards nothing; the gateway's timers differ.
      {"TimersDiffer", With(a, [](HelloRecord& h) { h.holdMs = 12000; }), b,
       "problem timer-mismatch: 10.0.0.2 3000/12000 ms, 10.0.0.3 3000/10000 "
       "ms",
       a},
  };
}

class GlbpProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(GlbpProblems, AreRaisedWithWhatDisagreesAndCleared) {
  const ProblemCase& c = GetParam();
  GroupModel model;
  std::int64_t now = 1'000'000'000;
  model.Heard("eth0", kA, c.a, now);
  model.Heard("eth0", kB, c.b, now);
  model.Tick(now += 1000 * kMs);
  std::vector<std::string> raised;
  for (const Event& e : model.events()) {
    if (e.kind == EventKind::ProblemRaised) raised.push_back(Line(e));
  }
  EXPECT_EQ(raised, std::vector<std::string>{c.raised});
  model.Heard("eth0", kA, c.cureA, now += 1000 * kMs);
  EXPECT_EQ(model.GroupAt(0).problems, 0u);
}

INSTANTIATE_TEST_SUITE_P(All, GlbpProblems,
                         ::testing::ValuesIn(ProblemCases()),
                         [](const auto& i) { return i.param.name; });

TEST_F(GlbpModel, ListeningWithWeightZeroIsNoProblem) {
  HelloRecord b = Hello(2, RouterState::Standby, {});
  for (ForwarderReport& f : b.forwarders) f.weight = 0;
  Hear(kA, Hello(1, RouterState::Active, {1, 2, 3, 4}));
  Hear(kB, b);
  Pass(5'000);
  EXPECT_EQ(Group().problems, 0u);
}

}  // namespace
