// What happens to standby groups, as events with their time, and the
// problems a group can have. Events happen once; problems are raised and
// cleared as the hellos say, each at most once per group at a time.
#pragma once

#include <cstdint>
#include <string>

#include "group_key.h"
#include "hello_record.h"
#include "ip_address.h"

namespace standora {

enum class Problem : std::uint8_t {
  TwoActive,      // two routers say active for longer than a hello time
  NoActive,       // routers heard, none active for longer than a hold time
  NoStandby,      // an active router, no standby for longer than a hold time
  VipMismatch,    // routers name different virtual IPs
  TimerMismatch,  // routers send different hello or hold times
  AuthMismatch,   // different texts, text against MD5, different key ids
  DefaultAuth,    // text authentication still the protocol's default
  PriorityTie,    // two competing routers with the same priority
  Flapping,       // three or more changes of active within ten minutes
  VersionMix,     // the virtual IP also in a group of the other version
  HelloLoss,      // a router missed 3 or more hellos within ten minutes
  // Against an expectation of the group (a baseline of the network):
  UnknownRouter,        // a router heard that is not expected
  UnexpectedActive,     // the active router is not the expected one
  ExpectedGroupSilent,  // no live router for 30 seconds
  // VRRP:
  ChecksumVariant,  // version 3 over IPv4 without the pseudo-header
  OwnerConflict,    // two routers advertise priority 255, the owner's
  // Forwarders (GLBP):
  ForwarderMissing,  // a forwarder without an active router past a hold time
  MacMismatch,       // one forwarder reported with two virtual MACs
  WeightZero,        // a router forwards with weight 0
  // What hosts are told (ARP, Neighbor Discovery):
  NotAnnounced,     // no announcement within 3 s of a change of active
  AddressConflict,  // a virtual address claimed by a MAC not the group's
  // Of an interface, not a group: a Router Advertisement offering a
  // router that is no group's virtual address, beside a group that has an
  // IPv6 one (hosts may bypass the group).
  RaBypassesGroup,
  // Of an interface: a default router that a baseline does not list.
  UnexpectedRouter,
};
inline constexpr int kProblemKinds = 23;

// One bit per Problem.
using ProblemSet = std::uint32_t;
inline constexpr ProblemSet Bit(Problem p) {
  return static_cast<ProblemSet>(1u << static_cast<unsigned>(p));
}

// "two-active", "no-active", "no-standby", "vip-mismatch",
// "timer-mismatch", "auth-mismatch", "default-auth", "priority-tie",
// "flapping", "version-mix", "hello-loss", "unknown-router",
// "unexpected-active", "expected-group-silent", "checksum-variant",
// "owner-conflict", "forwarder-missing", "mac-mismatch", "weight-zero",
// "not-announced", "address-conflict", "ra-bypasses-group",
// "unexpected-router".
const char* ProblemName(Problem problem);
// The names of the problems in `set`, in the enum's order, joined by ", ".
std::string ProblemNames(ProblemSet set);

enum class EventKind : std::uint8_t {
  RouterAppeared,  // first hello of a router; `to` its state
  StateChanged,    // `from` and `to` are states
  ActiveChanged,   // `from` and `to` are routers' addresses ("" for none)
  RouterSilent,    // past its hold time; dropped from its group
  ProblemRaised,
  ProblemCleared,
  InterfaceUp,  // only `key.interface` is set
  InterfaceDown,
  // A forwarder (GLBP) taken over by another router: `forwarder`, `from`
  // and `to` the routers' addresses, the gap.
  ForwarderMoved,
  // The first announcement (gratuitous ARP, unsolicited Neighbor
  // Advertisement) of one of the group's virtual addresses after a change
  // of its active router: `address`, `mac`, `delayMs`.
  Announced,
  // Of an interface (only `key.interface` is set): a router offering
  // itself as default router, and one that no longer does (`detail`:
  // "lifetime-zero" or "expired"); `source` and `mac`.
  DefaultRouterAppeared,
  DefaultRouterGone,
};
inline constexpr int kEventKinds = 12;

// The events of an interface rather than a group: interface-up and -down,
// and the default routers'.
inline bool IsInterfaceEvent(EventKind kind) {
  return kind == EventKind::InterfaceUp || kind == EventKind::InterfaceDown ||
         kind == EventKind::DefaultRouterAppeared ||
         kind == EventKind::DefaultRouterGone;
}

struct Event;
// An event of an interface rather than a group: those of IsInterfaceEvent
// and the interface's problems (ra-bypasses-group, unexpected-router).
inline bool IsInterfaceProblem(Problem p) {
  return p == Problem::RaBypassesGroup || p == Problem::UnexpectedRouter;
}
bool IsOfInterface(const Event& e);

// "router-appeared", "state-changed", "active-changed", "router-silent",
// "problem", "problem-cleared", "interface-up", "interface-down",
// "forwarder-moved", "announced", "default-router-appeared",
// "default-router-gone".
const char* EventName(EventKind kind);

// How the active router changed. Preempt: VRRP's or CARP's router of
// higher rank began to advertise while the master still did.
enum class How : std::uint8_t { Unknown, Coup, Resign, Silent, Preempt };
// "", "coup", "resign", "silent", "preempt".
const char* HowName(How how);

struct Event {
  std::uint64_t sequence = 0;  // counts every event since the model began
  std::int64_t timeUs = 0;     // the caller's clock, microseconds
  EventKind kind = EventKind::RouterAppeared;
  GroupKey key;
  bool hasSource = false;  // the router it is about
  IpAddress source;
  std::string from;
  std::string to;
  How how = How::Unknown;
  // A forwarder that moved: its number.
  std::uint8_t forwarder = 0;
  // For a change to a router after an earlier active one: how long the
  // group had no active router, in milliseconds, from the wire's times:
  // from the message in which the earlier one said it stopped (or, when it
  // went silent, its last message in state active) to the new one's first
  // message in state active; 0 when the earlier one was still heard as
  // active within 1.5 of its hello times. For a forwarder that moved: from
  // the old router's report that it stopped forwarding (when it went
  // silent, its last report as forwarder) to the new router's first report
  // as forwarder; 0 when they overlap.
  bool hasGap = false;
  double gapMs = 0;
  // The new active router appeared less than its hold time before it
  // became active: a router nobody knew took over.
  bool newRouter = false;
  Problem problem = Problem::TwoActive;
  std::string detail;  // for problems: what disagrees, in words
  // What hosts are told: the address announced and the MAC it names; for
  // an announcement, how long after the new router's first message in
  // state active (never negative).
  IpAddress address;
  bool hasMac = false;
  Identifier mac{};
  double delayMs = 0;
};

// "3 ms without an active router", "10.004 s without an active router",
// "no time without an active router (50 ms overlap)"; VRRP and CARP: "3 ms
// without a master".
std::string GapWords(double gapMs, Protocol protocol = Protocol::Hsrp);
// "3 ms", "10.004 s": whole milliseconds as they are, from a second on
// seconds to the millisecond.
std::string DurationWords(double ms);

}  // namespace standora
