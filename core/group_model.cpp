#include "group_model.h"

#include <algorithm>

#include "group_health.h"

namespace standora {

GroupModel::GroupModel(GroupLimits limits) : limits_(limits) {}

GroupModel::Groups::const_iterator GroupModel::LowerBound(
    const GroupKeyView& key) const {
  return std::lower_bound(
      groups_.begin(), groups_.end(), key,
      [](const std::unique_ptr<StandbyGroup>& g, const GroupKeyView& k) {
        return GroupKeyView(g->key) < k;
      });
}

long GroupModel::RowOf(const GroupKeyView& key) const {
  const auto at = LowerBound(key);
  if (at == groups_.end() || !(GroupKeyView((*at)->key) == key)) return -1;
  return static_cast<long>(at - groups_.begin());
}

StandbyGroup* GroupModel::FindOrAdd(const GroupKeyView& key) {
  if (lastGroup_ != nullptr && GroupKeyView(lastGroup_->key) == key) {
    return lastGroup_;
  }
  const auto at = LowerBound(key);
  if (at != groups_.end() && GroupKeyView((*at)->key) == key) {
    lastGroup_ = at->get();
    return lastGroup_;
  }
  std::size_t& count =
      groupCounts_[{std::string(key.interface), key.version, key.family}];
  if (count >= limits_.maxGroups || groups_.size() >= limits_.maxAllGroups) {
    return nullptr;
  }
  ++count;
  auto g = std::make_unique<StandbyGroup>();
  g->key =
      GroupKey{std::string(key.interface), key.version, key.family, key.group};
  lastGroup_ = g.get();
  groups_.insert(at, std::move(g));
  ++layoutRevision_;
  return lastGroup_;
}

Event& GroupModel::AddEvent(EventKind kind, const GroupKey& key,
                            std::int64_t nowMs) {
  Event& e = events_.emplace_back();
  e.sequence = nextSequence_++;
  e.timeMs = nowMs;
  e.kind = kind;
  e.key = key;
  ++eventCounts_[static_cast<int>(kind)];
  while (events_.size() > limits_.maxEvents) events_.pop_front();
  return events_.back();
}

void GroupModel::HeardPacket(std::string_view interface,
                             const IpAddress& source,
                             const DecodedPacket& packet, std::int64_t nowMs) {
  switch (packet.kind) {
    case DecodedPacket::Kind::Hellos:
      for (const HelloRecord& h : packet.hellos) {
        Heard(interface, source, h, nowMs);
      }
      break;
    case DecodedPacket::Kind::Advertise:
      ++advertisements_;
      break;
    case DecodedPacket::Kind::Malformed:
      ++malformed_[static_cast<int>(packet.reason)];
      break;
  }
}

void GroupModel::Heard(std::string_view interface, const IpAddress& source,
                       const HelloRecord& hello, std::int64_t nowMs) {
  ++hellos_;
  StandbyGroup* g = FindOrAdd(GroupKeyView(
      interface, hello.version, hello.virtualIp.family, hello.group));
  if (g == nullptr) {
    ++droppedGroups_;
    return;
  }
  // The steady state: a router repeating its last hello changes nothing but
  // when it was last heard. What time alone changes (silence, conditions
  // that have lasted) is the tick's.
  const RouterId id{source, hello.hasIdentifier, hello.identifier};
  if (Router* r = g->Find(id); r != nullptr && r->Repeats(hello) &&
                               !r->SilentAt(nowMs) &&
                               r->MissedBefore(nowMs) == 0) {
    ++r->hellos;
    if (hello.state == RouterState::Active) r->lastActiveMs = nowMs;
    r->lastHeardMs = nowMs;
    g->lastHeardMs = nowMs;
    return;
  }
  const bool activeSilent = ExpireRouters(*g, nowMs);
  const Router* heard = UpdateRouter(*g, id, hello, nowMs);
  const bool coup = heard != nullptr && hello.opcode == OpCode::Coup &&
                    heard->ClaimsActive();
  FollowActive(*g, coup ? heard : nullptr, activeSilent, nowMs);
  FollowVirtualIp(*g, nowMs);
  g->lastHeardMs = nowMs;
  Assess(*g, nowMs);
  ++revision_;
}

bool GroupModel::ExpireRouters(StandbyGroup& g, std::int64_t nowMs) {
  bool activeGone = false;
  auto silent = [&](const Router& r) {
    if (!r.SilentAt(nowMs)) return false;
    Event& e = AddEvent(EventKind::RouterSilent, g.key, nowMs);
    e.hasSource = true;
    e.source = r.id.source;
    e.from = StateName(r.state);
    if (g.hasActive && r.id == g.activeId) {
      activeGone = true;
      g.formerActiveLastMs = r.lastActiveMs;
    }
    return true;
  };
  const auto kept =
      std::remove_if(g.routers.begin(), g.routers.end(), silent);
  routerCount_ -= static_cast<std::size_t>(g.routers.end() - kept);
  // A group gives back the room of its silent routers: over many groups
  // that room would add up past the bound on routers in all.
  if (kept != g.routers.end()) {
    g.routers.erase(kept, g.routers.end());
    g.routers.shrink_to_fit();
  }
  return activeGone;
}

Router* GroupModel::UpdateRouter(StandbyGroup& g, const RouterId& id,
                                 const HelloRecord& hello, std::int64_t nowMs) {
  Router* r = g.Find(id);
  if (r == nullptr) {
    const bool allFull = routerCount_ >= limits_.maxAllRouters;
    if (allFull && g.routers.empty()) {
      // No room in any group, and none of this group's own to give up.
      ++droppedRouters_;
      return nullptr;
    }
    if (allFull || g.routers.size() >= limits_.maxRouters) {
      const auto stalest =
          std::min_element(g.routers.begin(), g.routers.end(),
                           [](const Router& a, const Router& b) {
                             return a.lastHeardMs < b.lastHeardMs;
                           });
      if (g.hasActive && stalest->id == g.activeId) {
        g.formerActiveLastMs = stalest->lastActiveMs;
      }
      g.routers.erase(stalest);
      --routerCount_;
      ++g.droppedRouters;
      ++droppedRouters_;
    }
    r = &g.routers.emplace_back();
    ++routerCount_;
    r->id = id;
    r->appearedMs = nowMs;
    Event& e = AddEvent(EventKind::RouterAppeared, g.key, nowMs);
    e.hasSource = true;
    e.source = id.source;
    e.to = StateName(hello.state);
  } else {
    if (const std::uint64_t missed = r->MissedBefore(nowMs); missed != 0) {
      r->hellosMissed += missed;
      std::rotate(r->losses.begin(), r->losses.begin() + 1, r->losses.end());
      r->losses.back() = HelloLoss{nowMs, missed};
    }
    if (r->state != hello.state) {
      Event& e = AddEvent(EventKind::StateChanged, g.key, nowMs);
      e.hasSource = true;
      e.source = id.source;
      e.from = StateName(r->state);
      e.to = StateName(hello.state);
    }
  }
  ++r->hellos;
  if (hello.state == RouterState::Active) {
    if (r->hellos == 1 || r->state != RouterState::Active) {
      r->activeSinceMs = nowMs;
    }
    r->lastActiveMs = nowMs;
  }
  r->state = hello.state;
  r->lastOpcode = hello.opcode;
  r->priority = hello.priority;
  r->helloMs = hello.helloMs;
  r->holdMs = hello.holdMs;
  r->virtualIp = hello.virtualIp;
  r->auth = hello.auth;
  r->lastHeardMs = nowMs;
  return r;
}

// The active router stays active while its latest hello says so, even when
// another one claims it too (two actives are a problem, not a change),
// unless the other takes over by a coup. When it stops, the router that
// claims active and was heard last takes its place.
void GroupModel::FollowActive(StandbyGroup& g, const Router* coup,
                              bool activeSilent, std::int64_t nowMs) {
  const Router* current = g.Active();
  const Router* next = nullptr;
  How how = How::Unknown;
  if (coup != nullptr && (current == nullptr || current->id != coup->id)) {
    next = coup;
    how = How::Coup;
  } else if (current != nullptr && current->ClaimsActive() &&
             !current->SilentAt(nowMs)) {
    return;
  } else {
    for (const Router& r : g.routers) {
      if (!r.ClaimsActive() || r.SilentAt(nowMs)) continue;
      if (next == nullptr || r.lastHeardMs > next->lastHeardMs) next = &r;
    }
    if (g.hasActive) {
      if (activeSilent || (current != nullptr && current->SilentAt(nowMs))) {
        how = How::Silent;
      } else if (current != nullptr && current->lastOpcode == OpCode::Resign) {
        how = How::Resign;
      }
    }
  }
  const bool changed = g.hasActive != (next != nullptr) ||
                       (next != nullptr && next->id != g.activeId);
  if (!changed) return;

  // The router that was active: when it last said so. A dropped one had
  // that kept when it was dropped. One that still says so (a coup took
  // over from it) was active until now: the group had no time without an
  // active router, and a new one that said active before overlapped it.
  if (current != nullptr) {
    g.formerActiveLastMs =
        current->ClaimsActive() && !current->SilentAt(nowMs)
            ? nowMs
            : current->lastActiveMs;
  }

  Event& e = AddEvent(EventKind::ActiveChanged, g.key, nowMs);
  e.hasSource = true;
  e.source = next != nullptr ? next->id.source : g.activeId.source;
  e.from = g.hasActive ? ToText(g.activeId.source) : "";
  e.to = next != nullptr ? ToText(next->id.source) : "";
  e.how = how;

  if (next != nullptr && g.hadAnyActive && g.formerActiveLastMs >= 0) {
    e.hasGap = true;
    e.gapMs = static_cast<double>(next->activeSinceMs - g.formerActiveLastMs);
    e.newRouter = next->activeSinceMs - next->appearedMs < next->HoldLimitMs();
    g.hasFailover = true;
    g.failoverMs = nowMs;
    g.failoverGapMs = e.gapMs;
    g.gaps.Add(e.gapMs);
  }
  if (next != nullptr) {
    // A change of router, not a return after a gap nor the first one heard.
    if (g.hadAnyActive && next->id != g.lastActiveId) {
      ++g.activeChanges;
      g.activeChangesMs[0] = g.activeChangesMs[1];
      g.activeChangesMs[1] = g.activeChangesMs[2];
      g.activeChangesMs[2] = nowMs;
    }
    g.hadAnyActive = true;
    g.lastActiveId = next->id;
    g.activeId = next->id;
  }
  g.hasActive = next != nullptr;
}

void GroupModel::FollowVirtualIp(StandbyGroup& g, std::int64_t nowMs) {
  const Router* from = g.Active();
  if (from == nullptr || from->virtualIp.IsUnspecified()) {
    from = nullptr;
    for (const Router& r : g.routers) {
      if (r.virtualIp.IsUnspecified()) continue;
      if (from == nullptr || r.lastHeardMs >= from->lastHeardMs) from = &r;
    }
  }
  if (from == nullptr || (g.hasVirtualIp && from->virtualIp == g.virtualIp)) {
    return;
  }

  // The version mix of the groups that shared the old address and of those
  // that share the new one.
  auto settle = [&](std::vector<StandbyGroup*>& bucket) {
    bool v1 = false, v2 = false;
    for (const StandbyGroup* o : bucket) {
      (o->key.version == 1 ? v1 : v2) = true;
    }
    for (StandbyGroup* o : bucket) {
      if (o->versionMix == (v1 && v2)) continue;
      o->versionMix = v1 && v2;
      if (o != &g) Assess(*o, nowMs);
    }
  };
  if (g.hasVirtualIp) {
    const auto old = byVip_.find({g.key.interface, g.virtualIp});
    if (old != byVip_.end()) {
      auto& bucket = old->second;
      bucket.erase(std::remove(bucket.begin(), bucket.end(), &g), bucket.end());
      g.versionMix = false;
      settle(bucket);
      if (bucket.empty()) byVip_.erase(old);
    }
  }
  g.hasVirtualIp = true;
  g.virtualIp = from->virtualIp;
  auto& bucket = byVip_[{g.key.interface, g.virtualIp}];
  bucket.push_back(&g);
  settle(bucket);
}

void GroupModel::Assess(StandbyGroup& g, std::int64_t nowMs) {
  const ProblemSet now = AssessGroup(g, nowMs);
  const ProblemSet changed = now ^ g.problems;
  if (changed == 0) return;
  for (int i = 0; i < kProblemKinds; ++i) {
    const auto p = static_cast<Problem>(i);
    if ((changed & Bit(p)) == 0) continue;
    const bool raised = (now & Bit(p)) != 0;
    Event& e =
        AddEvent(raised ? EventKind::ProblemRaised : EventKind::ProblemCleared,
                 g.key, nowMs);
    e.problem = p;
    if (raised) {
      e.detail = g.problemDetail[i];
    } else {
      std::string().swap(g.problemDetail[i]);  // its words are not kept
    }
  }
  g.problems = now;
}

void GroupModel::Tick(std::int64_t nowMs) {
  const std::uint64_t before = nextSequence_;
  for (const auto& owned : groups_) {
    StandbyGroup& g = *owned;
    const bool activeSilent = ExpireRouters(g, nowMs);
    FollowActive(g, nullptr, activeSilent, nowMs);
    FollowVirtualIp(g, nowMs);
    Assess(g, nowMs);
  }
  if (nextSequence_ != before) ++revision_;
}

bool GroupModel::Expect(const GroupKey& key, Expectation expectation,
                        std::int64_t nowMs) {
  StandbyGroup* g = FindOrAdd(key);
  if (g == nullptr) return false;
  g->expected = std::make_shared<const Expectation>(std::move(expectation));
  Assess(*g, nowMs);
  ++revision_;
  return true;
}

void GroupModel::NoteInterface(std::string_view interface, bool up,
                               std::int64_t nowMs) {
  GroupKey key;
  key.interface = std::string(interface);
  AddEvent(up ? EventKind::InterfaceUp : EventKind::InterfaceDown, key, nowMs);
  ++revision_;
}

void GroupModel::Clear() {
  groups_.clear();
  lastGroup_ = nullptr;
  byVip_.clear();
  groupCounts_.clear();
  routerCount_ = 0;
  events_.clear();
  ++generation_;
  ++layoutRevision_;
  ++revision_;
}

}  // namespace standora
