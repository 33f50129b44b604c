// One standby group as its hellos describe it: its routers, which of them
// is active and which standby, its virtual IP and its problems.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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
           identifier == o.identifier;
  }
  bool operator!=(const RouterId& o) const { return !(*this == o); }
};

// One router of a group, as its latest hello says.
struct Router {
  RouterId id;
  RouterState state = RouterState::Initial;
  OpCode lastOpcode = OpCode::Hello;
  std::uint32_t priority = 0;
  std::uint32_t helloMs = 0;  // milliseconds
  std::uint32_t holdMs = 0;   // milliseconds: silent longer, it is gone
  IpAddress virtualIp;
  Authentication auth;
  std::int64_t lastHeardMs = 0;  // the caller's clock

  // Its latest message says it is active (a resign says it no longer is).
  bool ClaimsActive() const {
    return state == RouterState::Active && lastOpcode != OpCode::Resign;
  }
  // Its latest hello said exactly what `hello` says.
  bool Repeats(const HelloRecord& hello) const {
    return state == hello.state && lastOpcode == hello.opcode &&
           priority == hello.priority && helloMs == hello.helloMs &&
           holdMs == hello.holdMs && virtualIp == hello.virtualIp &&
           auth == hello.auth;
  }
  // Silent for longer than its own hold time at `nowMs`.
  bool SilentAt(std::int64_t nowMs) const {
    return nowMs - lastHeardMs > static_cast<std::int64_t>(holdMs);
  }
};

struct StandbyGroup {
  GroupKey key;
  std::vector<Router> routers;  // in the order they were first heard

  // The active router as the model follows it (see GroupModel).
  bool hasActive = false;
  RouterId activeId;
  // The group's virtual IP: the active router's, else the latest one heard
  // that is not all zeros.
  bool hasVirtualIp = false;
  IpAddress virtualIp;
  std::int64_t lastHeardMs = 0;

  ProblemSet problems = 0;
  // For each problem, what it is about, in words.
  std::array<std::string, kProblemKinds> problemDetail;

  // Since when a condition that becomes a problem only after a while has
  // held; -1 while it does not.
  std::int64_t twoActiveSinceMs = -1;
  std::int64_t noActiveSinceMs = -1;
  std::int64_t noStandbySinceMs = -1;
  // Times of the last three changes of the active router, oldest first;
  // -1 where fewer happened.
  std::array<std::int64_t, 3> activeChangesMs{-1, -1, -1};
  // The last router that was active, kept through a time without one, so
  // that a router taking over again after a gap is no change.
  bool hadAnyActive = false;
  RouterId lastActiveId;
  // Set by the model: a group of the other version on this interface has
  // the same virtual IP.
  bool versionMix = false;
  // Routers dropped to keep the group within its bound.
  std::uint64_t droppedRouters = 0;
  // Changes of the active router from one router to another (a failover):
  // not the first one heard, nor the same one taking over again after a
  // time without one.
  std::uint64_t activeChanges = 0;

  const Router* Find(const RouterId& id) const;
  Router* Find(const RouterId& id);
  const Router* Active() const;
  // The router in standby state; with several, the highest priority.
  const Router* Standby() const;
};

}  // namespace standora
