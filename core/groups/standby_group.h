// One standby group as its hellos describe it: its routers, which of them
// is active and which standby, its virtual IP and its problems.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "group_answers.h"
#include "group_event.h"
#include "group_key.h"
#include "hello_record.h"
#include "ip_address.h"

namespace standora {

// A router is its source address and, in version 2, its identifier too:
// two routers behind one address (a proxy, a misconfiguration) still count
// as two when their identifiers differ.
struct RouterId {
  IpAddress source;
  bool hasIdentifier = false;
  Identifier identifier{};

  bool operator==(const RouterId& o) const {
    return source == o.source && hasIdentifier == o.hasIdentifier &&
           std::memcmp(identifier.data(), o.identifier.data(),
                       identifier.size()) == 0;
  }
  bool operator!=(const RouterId& o) const { return !(*this == o); }
};

// Hellos a router missed at one time.
struct HelloLoss {
  std::int64_t timeUs = -1;  // when the hello after the gap came
  std::uint64_t missed = 0;
};

// GLBP: the router expected to forward a forwarder (none: no router).
struct ExpectedForwarder {
  std::uint8_t number = 0;
  bool hasActive = false;
  IpAddress active;
};

// What a group is expected to be, from a baseline of the network: its
// routers by address and the one that is active (none: no active one), and
// which router forwards which forwarder.
struct Expectation {
  std::vector<IpAddress> routers;
  bool hasActive = false;
  IpAddress active;
  std::vector<ExpectedForwarder> forwarders;
};

// The longest hold time a router can be configured with.
inline constexpr std::int64_t kMaxHoldMs = 255'000;

// The model's clock counts microseconds: a failover between two hellos a
// few milliseconds apart is measured as the wire time stamps tell it.
inline constexpr std::int64_t kUsPerMs = 1000;

// A forwarder as one router reports it (GLBP), since when and until when
// that router has reported it as active, and the report in which it said
// it stopped (one in another state after one as active); -1 where none.
struct HeldForwarder {
  ForwarderReport report;
  std::int64_t activeSinceUs = -1;
  std::int64_t lastActiveUs = -1;
  std::int64_t stoppedUs = -1;
};

// One router of a group, as its latest hello says. Times are the caller's
// clock, in microseconds.
struct Router {
  RouterId id;
  RouterState state = RouterState::Initial;
  OpCode lastOpcode = OpCode::Hello;
  std::uint32_t priority = 0;
  std::uint32_t helloMs = 0;  // milliseconds
  std::uint32_t holdMs = 0;   // milliseconds: silent longer, it is gone
  IpAddress virtualIp;
  std::vector<IpAddress> moreVirtualIps;  // VRRP: the addresses after it
  Authentication auth;
  std::uint8_t skew = 0;      // CARP
  std::uint8_t demotion = 0;  // CARP
  bool checksumVariant = false;  // VRRP version 3 without pseudo-header
  // GLBP: a state code that names no state (0: `state` says it), the
  // redirect time and forwarder timeout (s), and the forwarders it reports.
  std::uint8_t stateCode = 0;
  std::uint16_t redirectS = 0;
  std::uint16_t forwarderTimeoutS = 0;
  std::vector<HeldForwarder> forwarders;
  // It has sent a hello. A GLBP router first heard in a message of
  // forwarders alone has not: its state, priority and address are not
  // known yet, and it is held as long as the group's other routers are.
  bool sentHello = false;
  // The source MAC of its latest message, where the link layer told it.
  bool hasMac = false;
  Identifier mac{};
  std::int64_t lastHeardUs = 0;
  std::int64_t appearedUs = 0;  // first heard (again, after silence)
  // Its first message in state active since it last was in another state,
  // and its latest message in state active; -1 before any.
  std::int64_t activeSinceUs = -1;
  std::int64_t lastActiveUs = -1;
  // The message in which it said it stopped being active (a resign, or a
  // message in another state after one in state active); -1 while it has
  // not since it was last active.
  std::int64_t stoppedUs = -1;
  // Its latest coup, whatever state the coup said; -1 before any.
  std::int64_t lastCoupUs = -1;
  // Messages (hello, coup, resign) since it appeared, and the hellos it
  // missed meanwhile.
  std::uint64_t hellos = 0;
  std::uint64_t hellosMissed = 0;
  // The latest losses, oldest first: three are enough to tell whether 3 or
  // more hellos were missed within any window.
  std::array<HelloLoss, 3> losses{};

  // Its latest message says it is active (a resign says it no longer is).
  bool ClaimsActive() const {
    return state == RouterState::Active && lastOpcode != OpCode::Resign;
  }
  // Its latest hello said exactly what `hello` says.
  bool Repeats(const HelloRecord& hello) const {
    return state == hello.state && lastOpcode == hello.opcode &&
           priority == hello.priority && helloMs == hello.helloMs &&
           holdMs == hello.holdMs && virtualIp == hello.virtualIp &&
           auth == hello.auth && skew == hello.skew &&
           demotion == hello.demotion &&
           checksumVariant == hello.checksumVariant &&
           moreVirtualIps == hello.moreVirtualIps &&
           stateCode == hello.stateCode && redirectS == hello.redirectS &&
           forwarderTimeoutS == hello.forwarderTimeoutS &&
           SameForwarders(hello.forwarders);
  }
  bool SameForwarders(const std::vector<ForwarderReport>& reports) const {
    if (forwarders.size() != reports.size()) return false;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      if (forwarders[i].report != reports[i]) return false;
    }
    return true;
  }
  // Heard again reporting what it did: the forwarders it forwards were
  // reported as active now.
  void NoteForwarding(std::int64_t nowUs) {
    for (HeldForwarder& f : forwarders) {
      if (f.report.Active()) f.lastActiveUs = nowUs;
    }
  }
  // It reports forwarder `number` and does not forward it: it listens,
  // ready to take it over.
  bool ListensFor(std::uint8_t number) const {
    const HeldForwarder* f = ForwarderReportOf(number);
    return f != nullptr && !f->report.Active();
  }
  // Its report of forwarder `number`, or nullptr.
  const HeldForwarder* ForwarderReportOf(std::uint8_t number) const {
    for (const HeldForwarder& f : forwarders) {
      if (f.report.number == number) return &f;
    }
    return nullptr;
  }
  // VRRP's and CARP's rank: a router of higher rank preempts the master.
  // VRRP: the higher priority; CARP: the lower demotion, then skew.
  bool OutranksAsMaster(const Router& o, Protocol protocol) const {
    if (protocol == Protocol::Carp) {
      return demotion != o.demotion ? demotion < o.demotion : skew < o.skew;
    }
    return priority > o.priority;
  }
  // Silent for longer than its own hold time at `nowUs`.
  bool SilentAt(std::int64_t nowUs) const {
    return nowUs - lastHeardUs > HoldLimitUs();
  }
  // How long it is held without a hello: its hold time, but never longer
  // than a router can be configured to ask (255 s), so that a forged hold
  // time of weeks does not keep a router, or its place, that long.
  std::int64_t HoldLimitUs() const {
    return std::min<std::int64_t>(holdMs, kMaxHoldMs) * kUsPerMs;
  }
  // The hellos missed before a message at `nowUs`: none while the time
  // since the last one is at most 1.5 times the hello time that one
  // advertised, else that time in hello times, rounded, less one. A router
  // that advertises no hello time misses none.
  std::uint64_t MissedBefore(std::int64_t nowUs) const {
    const std::int64_t gap = nowUs - lastHeardUs;
    const std::int64_t hello = static_cast<std::int64_t>(helloMs) * kUsPerMs;
    if (hello == 0 || 2 * gap <= 3 * hello) return 0;
    return static_cast<std::uint64_t>((2 * gap + hello) / (2 * hello) - 1);
  }
  // Hellos missed in the losses since `sinceUs`.
  std::uint64_t MissedSince(std::int64_t sinceUs) const {
    std::uint64_t n = 0;
    for (const HelloLoss& l : losses) {
      if (l.timeUs >= 0 && l.timeUs >= sinceUs) n += l.missed;
    }
    return n;
  }
  // Its latest coup came at most its hold time before it became active, or
  // after: it took over by that coup.
  bool TookOverByCoup() const {
    return lastCoupUs >= 0 && activeSinceUs >= 0 &&
           lastCoupUs >= activeSinceUs - HoldLimitUs();
  }
};

// The failovers' gaps by size: upper bounds in milliseconds; a gap counts
// in the first bucket it fits (a negative one in the first), a longer one
// only in the total.
inline constexpr std::array<double, 10> kGapBoundsMs = {
    10, 50, 100, 500, 1000, 2000, 5000, 10000, 30000, 60000};
struct GapCounts {
  std::array<std::uint64_t, kGapBoundsMs.size()> within{};
  std::uint64_t count = 0;
  double sumMs = 0;  // negative gaps count as 0

  void Add(double gapMs) {
    const double ms = gapMs < 0 ? 0 : gapMs;
    ++count;
    sumMs += ms;
    for (std::size_t i = 0; i < kGapBoundsMs.size(); ++i) {
      if (ms <= kGapBoundsMs[i]) {
        ++within[i];
        break;
      }
    }
  }
};

// A router that went silent, remembered for a while: VRRP's and CARP's
// backups are silent, so a master that takes over may have been heard
// before as a master.
struct Departed {
  RouterId id;
  std::int64_t lastHeardUs = 0;
};

// A forwarder of a group (GLBP) as the model follows it: the router that
// forwards it, kept like the group's active router (it stays while it
// reports the forwarder as active; when it stops or goes silent, the router
// that reports it as active and was heard last takes over: one move). What
// each router says of it (its virtual MAC, weight, priority) is in that
// router's reports.
struct Forwarder {
  std::uint8_t number = 0;
  bool hasActive = false;
  RouterId active;
  // The last router that forwarded it, kept through a time without one.
  bool hadActive = false;
  RouterId lastActive;
  // That router's latest report of it as active, and the report in which
  // it said it stopped; -1 where none.
  std::int64_t lastActiveUs = -1;
  std::int64_t stoppedUs = -1;
  // Since when it has had no active router; -1 while it has one.
  std::int64_t missingSinceUs = -1;
  std::uint64_t moves = 0;  // changes from one router to another
};

struct StandbyGroup {
  GroupKey key;
  std::vector<Router> routers;  // in the order they were first heard
  // VRRP and CARP: routers dropped as silent within the last ten minutes,
  // at most as many as a group holds.
  std::vector<Departed> departed;

  // The active router as the model follows it (see GroupModel).
  bool hasActive = false;
  RouterId activeId;
  // Forwarders by number, each while a router heard reports it.
  std::vector<Forwarder> forwarders;

  // The group's virtual IP: the active router's, else the latest one heard
  // that is not all zeros.
  bool hasVirtualIp = false;
  IpAddress virtualIp;
  std::vector<IpAddress> moreVirtualIps;  // VRRP: the addresses after it
  std::int64_t lastHeardUs = 0;

  ProblemSet problems = 0;
  // For each problem, what it is about, in words.
  std::array<std::string, kProblemKinds> problemDetail;

  // Since when a condition that becomes a problem only after a while has
  // held; -1 while it does not.
  std::int64_t twoActiveSinceUs = -1;
  std::int64_t noActiveSinceUs = -1;
  std::int64_t noStandbySinceUs = -1;
  // Times of the last three changes of the active router, oldest first;
  // -1 where fewer happened.
  std::array<std::int64_t, 3> activeChangesUs{-1, -1, -1};
  // The last router that was active, kept through a time without one, so
  // that a router taking over again after a gap is no change.
  bool hadAnyActive = false;
  RouterId lastActiveId;
  // Set by the model: a group of the other version on this interface has
  // the same virtual IP (VRRP: the same VRID, both heard).
  bool versionMix = false;
  // VRRP: the group of the other version with this VRID, family and
  // interface, once there is one (groups never move, and go only all
  // together).
  StandbyGroup* versionSibling = nullptr;
  // The model's revision when this group last changed in a way a view
  // shows (see GroupModel::revision).
  std::uint64_t revision = 0;
  // Routers dropped to keep the group within its bound.
  std::uint64_t droppedRouters = 0;
  // Changes of the active router from one router to another (a failover):
  // not the first one heard, nor the same one taking over again after a
  // time without one.
  std::uint64_t activeChanges = 0;
  // What the router that was active last said before it stopped, kept
  // after it stopped or was dropped: its latest message in state active,
  // the message in which it said it stopped (-1: it went silent), its hello
  // time and how it stopped. -1 and Unknown before any.
  std::int64_t formerActiveLastUs = -1;
  std::int64_t formerStoppedUs = -1;
  std::uint32_t formerHelloMs = 0;
  How formerHow = How::Unknown;
  // The active router stopped and none has taken over yet: the change to
  // none is told only when none has by `noneDueUs`, so that a hand-over
  // is one change from the old router to the new one.
  bool noneDue = false;
  std::int64_t noneDueUs = 0;
  // The latest change to an active router after an earlier one: when, and
  // how long the group had no active router.
  bool hasFailover = false;
  std::int64_t failoverUs = 0;
  double failoverGapMs = 0;
  GapCounts gaps;

  // What the hosts were told about its virtual addresses, and how long
  // after each change its announcement came.
  GroupAnswers hosts;
  GapCounts announceDelays;

  // What the group should be, when a baseline says so.
  std::shared_ptr<const Expectation> expected;
  // Since when no router has been live; -1 while one is.
  std::int64_t silentSinceUs = -1;

  const Router* Find(const RouterId& id) const;
  const Forwarder* FindForwarder(std::uint8_t number) const;
  // The router that forwards `f`, or nullptr.
  const Router* ForwarderOwner(const Forwarder& f) const;
  // What describes `f` (its virtual MAC, weight, priority): the report of
  // the router that forwards it, else that of the first router that
  // reports it; nullptr when none does.
  const HeldForwarder* ForwarderFacts(const Forwarder& f) const;
  Router* Find(const RouterId& id);
  const Router* Active() const;
  // `address` is one of its virtual addresses.
  bool HasVirtualAddress(const IpAddress& address) const;
  // `mac` is one its virtual addresses are rightly answered with: the
  // protocol's virtual MAC for the group, a GLBP forwarder's as a router
  // reports it, or the source MAC of its active router's messages (a
  // router that answers with its own address).
  bool AnswersWith(const Identifier& mac) const;
  // An announcement naming `mac` sends the hosts to its active router: one
  // it answers with, or any while that router's own MAC is not known.
  bool AnnouncesActive(const Identifier& mac) const;
  // The router in standby state; with several, the highest priority.
  // None for VRRP and CARP, whose backups are not heard.
  const Router* Standby() const;
};

}  // namespace standora
