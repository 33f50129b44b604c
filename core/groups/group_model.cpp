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
  std::size_t& count = groupCounts_[{std::string(key.interface),
                                     key.protocol, key.version, key.family}];
  if (count >= limits_.maxGroups || groups_.size() >= limits_.maxAllGroups) {
    return nullptr;
  }
  ++count;
  auto g = std::make_unique<StandbyGroup>();
  g->key = GroupKey{std::string(key.interface), key.version, key.family,
                    key.group, key.protocol};
  if (key.protocol == Protocol::Vrrp) {
    GroupKeyView other = key;
    other.version = key.version == 2 ? 3 : 2;
    const long row = RowOf(other);
    if (row >= 0) {
      StandbyGroup* sibling = groups_[static_cast<std::size_t>(row)].get();
      g->versionSibling = sibling;
      sibling->versionSibling = g.get();
    }
  }
  lastGroup_ = g.get();
  groups_.insert(at, std::move(g));  // RowOf above moved nothing
  ++layoutRevision_;
  return lastGroup_;
}

Event& GroupModel::AddEvent(EventKind kind, const GroupKey& key,
                            std::int64_t nowUs) {
  Event& e = events_.emplace_back();
  e.sequence = nextSequence_++;
  e.timeUs = nowUs;
  e.kind = kind;
  e.key = key;
  ++eventCounts_[static_cast<int>(key.protocol)][static_cast<int>(kind)];
  while (events_.size() > limits_.maxEvents) events_.pop_front();
  return events_.back();
}

void GroupModel::HeardPacket(std::string_view interface,
                             const IpAddress& source,
                             const DecodedPacket& packet, std::int64_t nowUs,
                             const Identifier* mac) {
  switch (packet.kind) {
    case DecodedPacket::Kind::Hellos:
      for (const HelloRecord& h : packet.hellos) {
        Heard(interface, source, h, nowUs, mac);
      }
      break;
    case DecodedPacket::Kind::Advertise:
      ++advertisements_;
      break;
    case DecodedPacket::Kind::Malformed:
      ++malformed_[static_cast<int>(packet.protocol)]
                  [static_cast<int>(packet.reason)];
      break;
  }
}

void GroupModel::Heard(std::string_view interface, const IpAddress& source,
                       const HelloRecord& hello, std::int64_t nowUs,
                       const Identifier* mac) {
  ++hellos_[static_cast<int>(hello.protocol)];
  StandbyGroup* g =
      FindOrAdd(GroupKeyView(interface, hello.version, hello.virtualIp.family,
                             hello.group, hello.protocol));
  if (g == nullptr) {
    ++droppedGroups_[static_cast<int>(hello.protocol)];
    return;
  }
  // The steady state: a router repeating its last hello changes nothing but
  // when it was last heard. What time alone changes (silence, conditions
  // that have lasted) is the tick's. A coup or a resign always counts.
  const RouterId id{source, hello.hasIdentifier, hello.identifier};
  if (Router* r = g->Find(id);
      r != nullptr && hello.opcode == OpCode::Hello &&
      !hello.forwardersOnly && r->Repeats(hello) &&
      !r->SilentAt(nowUs) && r->MissedBefore(nowUs) == 0) {
    ++r->hellos;
    if (hello.state == RouterState::Active) r->lastActiveUs = nowUs;
    r->NoteForwarding(nowUs);
    r->lastHeardUs = nowUs;
    if (mac != nullptr) {
      r->hasMac = true;
      r->mac = *mac;
    }
    g->lastHeardUs = nowUs;
    return;
  }
  ExpireRouters(*g, nowUs);
  Router* heard = hello.forwardersOnly
                      ? UpdateForwarderReports(*g, id, hello, nowUs)
                      : UpdateRouter(*g, id, hello, nowUs);
  if (heard != nullptr && mac != nullptr) {
    heard->hasMac = true;
    heard->mac = *mac;
  }
  FollowActive(*g, heard, nowUs);
  // Only GLBP's routers report forwarders; a group whose routers never did
  // has none to follow.
  if (!g->forwarders.empty() || !hello.forwarders.empty()) {
    FollowForwarders(*g, nowUs, hello.forwardersOnly ? heard : nullptr);
  }
  FollowVirtualIp(*g, nowUs);
  g->lastHeardUs = nowUs;
  Assess(*g, nowUs);
  g->revision = ++revision_;
}

namespace {

// How long VRRP and CARP remember a router gone silent.
constexpr std::int64_t kRememberedUs = 10 * 60 * 1'000'000LL;

// GLBP's default hello and hold times.
constexpr std::uint32_t kGlbpDefaultHelloMs = 3'000;
constexpr std::uint32_t kGlbpDefaultHoldMs = 10'000;

// Keeps what the active router `r` said before it stopped, was dropped or
// was taken over from, for the change that follows: when it was last
// active, whether and when it said it stopped, and when the change to none
// is due if none takes over.
void NoteFormerActive(StandbyGroup& g, const Router& r, std::int64_t nowUs) {
  g.formerActiveLastUs = r.lastActiveUs;
  g.formerStoppedUs = r.stoppedUs;
  g.formerHelloMs = r.helloMs;
  if (r.stoppedUs >= 0) {
    // The others take over when their hold time after its last hello has
    // passed at the latest.
    g.formerHow = How::Resign;
    g.noneDueUs = r.stoppedUs + r.HoldLimitUs();
  } else {
    // Found silent past its hold time: the standby router's own hold time
    // ran out at about the same moment, and it says so within a hello.
    g.formerHow = How::Silent;
    g.noneDueUs =
        nowUs + std::min<std::int64_t>(r.helloMs, kMaxHoldMs) * kUsPerMs;
  }
}

// The forwarders `r` forwards keep its latest report of them as active,
// before it is dropped.
void NoteFormerForwarder(StandbyGroup& g, const Router& r) {
  for (Forwarder& f : g.forwarders) {
    if (!f.hasActive || f.active != r.id) continue;
    if (const HeldForwarder* held = r.ForwarderReportOf(f.number)) {
      f.lastActiveUs = std::max(f.lastActiveUs, held->lastActiveUs);
    }
  }
}

// The router that became active was not known before: in HSRP, it
// appeared less than its hold time before it became active; in VRRP and
// CARP, whose backups are silent, it had not been heard in the group in
// the ten minutes before.
bool IsNewRouter(const StandbyGroup& g, const Router& r) {
  if (!OnlyMasterSpeaks(g.key.protocol)) {
    return r.activeSinceUs - r.appearedUs < r.HoldLimitUs();
  }
  if (r.appearedUs < r.activeSinceUs) return false;
  for (const Departed& d : g.departed) {
    if (d.id == r.id && r.activeSinceUs - d.lastHeardUs <= kRememberedUs) {
      return false;
    }
  }
  return true;
}

}  // namespace

void GroupModel::ExpireRouters(StandbyGroup& g, std::int64_t nowUs) {
  // Most ticks find every router still heard.
  if (std::none_of(g.routers.begin(), g.routers.end(),
                   [nowUs](const Router& r) { return r.SilentAt(nowUs); })) {
    return;
  }
  auto silent = [&](const Router& r) {
    if (!r.SilentAt(nowUs)) return false;
    Event& e = AddEvent(EventKind::RouterSilent, g.key, nowUs);
    e.hasSource = true;
    e.source = r.id.source;
    e.from = RoleText(g.key.protocol, r.state, r.lastOpcode, r.stateCode);
    if (g.hasActive && r.id == g.activeId) NoteFormerActive(g, r, nowUs);
    NoteFormerForwarder(g, r);
    if (OnlyMasterSpeaks(g.key.protocol)) {
      // Kept for a while, within the group's bound: the oldest goes.
      g.departed.erase(
          std::remove_if(g.departed.begin(), g.departed.end(),
                         [&](const Departed& d) {
                           return d.id == r.id ||
                                  nowUs - d.lastHeardUs > kRememberedUs;
                         }),
          g.departed.end());
      if (g.departed.size() >= limits_.maxRouters) {
        g.departed.erase(g.departed.begin());
      }
      g.departed.push_back(Departed{r.id, r.lastHeardUs});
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
}

Router* GroupModel::FindOrAddRouter(StandbyGroup& g, const RouterId& id,
                                    std::int64_t nowUs, bool& added) {
  added = false;
  Router* r = g.Find(id);
  if (r == nullptr) {
    const bool allFull = routerCount_ >= limits_.maxAllRouters;
    if (allFull && g.routers.empty()) {
      // No room in any group, and none of this group's own to give up.
      ++droppedRouters_[static_cast<int>(g.key.protocol)];
      return nullptr;
    }
    if (allFull || g.routers.size() >= limits_.maxRouters) {
      const auto stalest =
          std::min_element(g.routers.begin(), g.routers.end(),
                           [](const Router& a, const Router& b) {
                             return a.lastHeardUs < b.lastHeardUs;
                           });
      if (g.hasActive && stalest->id == g.activeId) {
        NoteFormerActive(g, *stalest, nowUs);
      }
      NoteFormerForwarder(g, *stalest);
      g.routers.erase(stalest);
      --routerCount_;
      ++g.droppedRouters;
      ++droppedRouters_[static_cast<int>(g.key.protocol)];
    }
    r = &g.routers.emplace_back();
    ++routerCount_;
    r->id = id;
    r->appearedUs = nowUs;
    // Its MAC, when the link layer told it before.
    const std::pair<std::string_view, const IpAddress&> key{g.key.interface,
                                                            id.source};
    if (const auto mac = sourceMacs_.find(key); mac != sourceMacs_.end()) {
      r->hasMac = true;
      r->mac = mac->second;
    }
    added = true;
  }
  return r;
}

Router* GroupModel::UpdateRouter(StandbyGroup& g, const RouterId& id,
                                 const HelloRecord& hello, std::int64_t nowUs) {
  bool added = false;
  Router* r = FindOrAddRouter(g, id, nowUs, added);
  if (r == nullptr) return nullptr;
  if (added) {
    Event& e = AddEvent(EventKind::RouterAppeared, g.key, nowUs);
    e.hasSource = true;
    e.source = id.source;
    e.to = RoleText(g.key.protocol, hello.state, hello.opcode,
                    hello.stateCode);
  } else {
    if (const std::uint64_t missed = r->MissedBefore(nowUs); missed != 0) {
      r->hellosMissed += missed;
      std::rotate(r->losses.begin(), r->losses.begin() + 1, r->losses.end());
      r->losses.back() = HelloLoss{nowUs, missed};
    }
    std::string was =
        RoleText(g.key.protocol, r->state, r->lastOpcode, r->stateCode);
    std::string is =
        RoleText(g.key.protocol, hello.state, hello.opcode, hello.stateCode);
    if (was != is) {
      Event& e = AddEvent(EventKind::StateChanged, g.key, nowUs);
      e.hasSource = true;
      e.source = id.source;
      e.from = std::move(was);
      e.to = std::move(is);
    }
  }
  // A resign says the router stops being active, whatever state it names.
  const bool claimed = r->hellos != 0 && r->ClaimsActive();
  const bool claims = hello.state == RouterState::Active &&
                      hello.opcode != OpCode::Resign;
  if (claims) {
    if (!claimed) {
      r->activeSinceUs = nowUs;
      r->stoppedUs = -1;
    }
    r->lastActiveUs = nowUs;
  } else if (claimed) {
    r->stoppedUs = nowUs;
  } else if (hello.opcode == OpCode::Resign &&
             hello.state == RouterState::Active && !g.hasActive &&
             !g.noneDue) {
    // A resign from the active router of a group whose active router was
    // not known yet (the first message heard of it): it was active until
    // now, and the router that takes over does so from it.
    r->lastActiveUs = nowUs;
    r->stoppedUs = nowUs;
    r->holdMs = hello.holdMs;
    r->helloMs = hello.helloMs;
    NoteFormerActive(g, *r, nowUs);
    g.hadAnyActive = true;
    g.lastActiveId = id;
    g.noneDue = true;
  }
  if (hello.opcode == OpCode::Coup) r->lastCoupUs = nowUs;
  ++r->hellos;
  r->sentHello = true;
  r->state = hello.state;
  r->lastOpcode = hello.opcode;
  r->priority = hello.priority;
  r->helloMs = hello.helloMs;
  r->holdMs = hello.holdMs;
  r->virtualIp = hello.virtualIp;
  if (r->moreVirtualIps != hello.moreVirtualIps) {
    r->moreVirtualIps = hello.moreVirtualIps;
  }
  r->auth = hello.auth;
  r->skew = hello.skew;
  r->demotion = hello.demotion;
  r->checksumVariant = hello.checksumVariant;
  r->stateCode = hello.stateCode;
  r->redirectS = hello.redirectS;
  r->forwarderTimeoutS = hello.forwarderTimeoutS;
  if (!hello.forwarders.empty() || !r->forwarders.empty()) {
    UpdateForwarders(*r, hello.forwarders, nowUs);
  }
  r->lastHeardUs = nowUs;
  return r;
}

Router* GroupModel::UpdateForwarderReports(StandbyGroup& g,
                                           const RouterId& id,
                                           const HelloRecord& hello,
                                           std::int64_t nowUs) {
  bool added = false;
  Router* r = FindOrAddRouter(g, id, nowUs, added);
  if (r == nullptr) return nullptr;
  if (added) {
    // Not heard in a hello yet: no state, priority or address of its own
    // until it is. It is held as long as the group's routers ask (GLBP's
    // default 3 s and 10 s when none is heard).
    std::uint32_t helloMs = kGlbpDefaultHelloMs;
    std::uint32_t holdMs = kGlbpDefaultHoldMs;
    for (const Router& o : g.routers) {
      if (&o == r || o.holdMs == 0) continue;
      helloMs = o.helloMs;
      holdMs = o.holdMs;
    }
    r->helloMs = helloMs;
    r->holdMs = holdMs;
    r->virtualIp.family = hello.virtualIp.family;
    Event& e = AddEvent(EventKind::RouterAppeared, g.key, nowUs);
    e.hasSource = true;
    e.source = id.source;
    e.to = RoleText(g.key.protocol, r->state, r->lastOpcode, r->stateCode);
  }
  // The forwarders it names are reported anew; the others as before.
  std::vector<ForwarderReport> reports;
  reports.reserve(r->forwarders.size() + hello.forwarders.size());
  for (const HeldForwarder& held : r->forwarders) {
    reports.push_back(held.report);
  }
  for (const ForwarderReport& report : hello.forwarders) {
    const auto same = std::find_if(
        reports.begin(), reports.end(), [&](const ForwarderReport& o) {
          return o.number == report.number;
        });
    if (same != reports.end()) {
      *same = report;
    } else {
      reports.push_back(report);
    }
  }
  UpdateForwarders(*r, reports, nowUs);
  ++r->hellos;
  r->auth = hello.auth;
  r->lastHeardUs = nowUs;
  return r;
}

void GroupModel::FollowActive(StandbyGroup& g, const Router* heard,
                              std::int64_t nowUs) {
  if (g.hasActive) {
    const Router* current = g.Active();  // nullptr: it was dropped
    // Another router takes over by a coup: one in state active, or the
    // first message in state active of one that sent a coup shortly before.
    if (current != nullptr && heard != nullptr && heard != current &&
        heard->ClaimsActive() &&
        (heard->lastOpcode == OpCode::Coup ||
         (heard->activeSinceUs == nowUs && heard->TookOverByCoup()))) {
      NoteFormerActive(g, *current, nowUs);
      ChangeActive(g, *heard, nowUs, How::Coup);
      return;
    }
    // VRRP and CARP have no coup: a router of higher rank that advertises
    // while the master does preempts it (the master then falls silent).
    if (OnlyMasterSpeaks(g.key.protocol) && current != nullptr &&
        heard != nullptr && heard != current && heard->ClaimsActive() &&
        current->ClaimsActive() &&
        heard->OutranksAsMaster(*current, g.key.protocol)) {
      NoteFormerActive(g, *current, nowUs);
      const RouterId deposed = current->id;
      ChangeActive(g, *heard, nowUs, How::Preempt);
      // The master outranked becomes a backup at once, and falls silent by
      // design: no split brain unless it keeps advertising.
      if (Router* old = g.Find(deposed)) {
        Event& e = AddEvent(EventKind::StateChanged, g.key, nowUs);
        e.hasSource = true;
        e.source = old->id.source;
        e.from = RoleText(g.key.protocol, old->state, old->lastOpcode,
                          old->stateCode);
        old->state = RouterState::Standby;
        old->stoppedUs = nowUs;
        e.to = RoleText(g.key.protocol, old->state, old->lastOpcode,
                        old->stateCode);
      }
      return;
    }
    if (current != nullptr && current->ClaimsActive() &&
        !current->SilentAt(nowUs)) {
      return;
    }
    // It stopped (or was dropped, which noted it already).
    if (current != nullptr) NoteFormerActive(g, *current, nowUs);
    g.hasActive = false;
    g.noneDue = true;
  }
  if (g.noneDue && nowUs > g.noneDueUs) TellNoActive(g, nowUs);

  const Router* next = nullptr;
  for (const Router& r : g.routers) {
    if (!r.ClaimsActive() || r.SilentAt(nowUs)) continue;
    if (next == nullptr || r.lastHeardUs > next->lastHeardUs) next = &r;
  }
  if (next == nullptr) return;
  if (g.noneDue && next->id == g.lastActiveId) {
    // The same router again before any other took over: no change.
    g.noneDue = false;
    g.hasActive = true;
    g.activeId = next->id;
    return;
  }
  ChangeActive(g, *next, nowUs, How::Unknown);
}

void GroupModel::ChangeActive(StandbyGroup& g, const Router& next,
                              std::int64_t nowUs, How taken) {
  Event& e = AddEvent(EventKind::ActiveChanged, g.key, nowUs);
  e.hasSource = true;
  e.source = next.id.source;
  if (g.hasActive || g.noneDue) e.from = ToText(g.lastActiveId.source);
  e.to = ToText(next.id.source);

  if (g.hadAnyActive) {
    e.how = taken != How::Unknown    ? taken
            : next.TookOverByCoup()  ? How::Coup
            : g.formerStoppedUs >= 0 ? How::Resign
                                     : How::Silent;
  }
  if (g.hadAnyActive && g.formerActiveLastUs >= 0) {
    // From the wire's times: the new router starts at its first message in
    // state active; the group was without one since the old router said it
    // stopped, or, when it did not and was not heard as active within 1.5
    // of its hello times before that, since its last message as active.
    const std::int64_t start = next.activeSinceUs;
    const std::int64_t hello =
        static_cast<std::int64_t>(g.formerHelloMs) * kUsPerMs;
    std::int64_t gapUs;
    if (g.formerStoppedUs >= 0 && g.formerStoppedUs <= start) {
      gapUs = start - g.formerStoppedUs;
    } else if (2 * (start - g.formerActiveLastUs) <= 3 * hello) {
      gapUs = 0;
    } else {
      gapUs = start - g.formerActiveLastUs;
    }
    e.hasGap = true;
    e.gapMs = static_cast<double>(gapUs) / kUsPerMs;
    e.newRouter = IsNewRouter(g, next);
    g.hasFailover = true;
    g.failoverUs = nowUs;
    g.failoverGapMs = e.gapMs;
    g.gaps.Add(e.gapMs);
  }
  // A change of router, not a return after a gap nor the first one heard.
  if (g.hadAnyActive && next.id != g.lastActiveId) {
    ++g.activeChanges;
    g.activeChangesUs[0] = g.activeChangesUs[1];
    g.activeChangesUs[1] = g.activeChangesUs[2];
    g.activeChangesUs[2] = nowUs;
  }
  const bool seenBefore = g.hadAnyActive;
  g.hadAnyActive = true;
  g.lastActiveId = next.id;
  g.activeId = next.id;
  g.hasActive = true;
  g.noneDue = false;
  // What the hosts are told of it: not for the first active router heard,
  // whose takeover was not seen.
  if (seenBefore) AwaitAnnouncement(g, next.activeSinceUs);
}

void GroupModel::UpdateForwarders(Router& r,
                                  const std::vector<ForwarderReport>& reports,
                                  std::int64_t nowUs) {
  if (r.SameForwarders(reports)) {
    r.NoteForwarding(nowUs);
    return;
  }
  std::vector<HeldForwarder> next;
  next.reserve(reports.size());
  for (const ForwarderReport& report : reports) {
    HeldForwarder f;
    f.report = report;
    if (const HeldForwarder* before = r.ForwarderReportOf(report.number)) {
      f.activeSinceUs = before->activeSinceUs;
      f.lastActiveUs = before->lastActiveUs;
      f.stoppedUs = before->stoppedUs;
      if (!before->report.Active()) {
        f.activeSinceUs = -1;
      } else if (!report.Active()) {
        f.stoppedUs = nowUs;
      }
    }
    if (report.Active()) {
      if (f.activeSinceUs < 0) f.activeSinceUs = nowUs;
      f.lastActiveUs = nowUs;
      f.stoppedUs = -1;
    }
    next.push_back(f);
  }
  r.forwarders = std::move(next);
}

void GroupModel::FollowForwarders(StandbyGroup& g, std::int64_t nowUs,
                                  const Router* announcer) {
  // In place: the steady state (every forwarder kept by its router)
  // allocates nothing.
  auto reported = [&g](std::uint8_t number) {
    return std::any_of(g.routers.begin(), g.routers.end(),
                       [number](const Router& r) {
                         return r.ForwarderReportOf(number) != nullptr;
                       });
  };
  // A forwarder no router reports any more is forgotten, but for one that
  // had a router (which went silent, resigned or stopped reporting it): it
  // is kept for ten minutes after it lost that router, so that a router
  // taking it over later is told as a move from that one.
  auto forgotten = [&](const Forwarder& f) {
    if (reported(f.number)) return false;
    return !f.hadActive || (f.missingSinceUs >= 0 &&
                            nowUs - f.missingSinceUs > kRememberedUs);
  };
  g.forwarders.erase(std::remove_if(g.forwarders.begin(), g.forwarders.end(),
                                    forgotten),
                     g.forwarders.end());
  // One newly reported is added in its place, without a router yet.
  for (const Router& r : g.routers) {
    for (const HeldForwarder& held : r.forwarders) {
      const std::uint8_t number = held.report.number;
      const auto at = std::lower_bound(
          g.forwarders.begin(), g.forwarders.end(), number,
          [](const Forwarder& f, std::uint8_t n) { return f.number < n; });
      if (at != g.forwarders.end() && at->number == number) continue;
      Forwarder f;
      f.number = number;
      f.missingSinceUs = nowUs;
      g.forwarders.insert(at, f);
    }
  }
  for (Forwarder& f : g.forwarders) FollowForwarder(g, f, nowUs, announcer);
}

void GroupModel::FollowForwarder(StandbyGroup& g, Forwarder& f,
                                 std::int64_t nowUs,
                                 const Router* announcer) {
  // A router that announces it as active in a message of forwarders alone
  // has just taken it over: it takes it at once, whoever had it.
  const HeldForwarder* announced =
      announcer != nullptr ? announcer->ForwarderReportOf(f.number) : nullptr;
  if (announced != nullptr && !announced->report.Active()) announced = nullptr;
  // Else its router keeps it while it reports it as active and is heard.
  const Router* owner = g.ForwarderOwner(f);
  const HeldForwarder* held =
      owner != nullptr ? owner->ForwarderReportOf(f.number) : nullptr;
  // Its router still forwards it: a takeover now leaves no gap.
  const bool forwarded = held != nullptr && held->report.Active() &&
                         !owner->SilentAt(nowUs);
  if (held != nullptr) {
    f.lastActiveUs = std::max(f.lastActiveUs, held->lastActiveUs);
    f.stoppedUs = held->report.Active() ? -1 : held->stoppedUs;
    if (forwarded && (announced == nullptr || owner == announcer)) return;
  }
  if (f.hasActive) {
    f.hasActive = false;
    f.missingSinceUs = nowUs;
  }
  // The router heard last that reports it as active takes it.
  const Router* next = announced != nullptr ? announcer : nullptr;
  const HeldForwarder* nextHeld = announced;
  for (const Router& r : g.routers) {
    if (announced != nullptr) break;
    const HeldForwarder* h = r.ForwarderReportOf(f.number);
    if (h == nullptr || !h->report.Active() || r.SilentAt(nowUs)) continue;
    if (next == nullptr || r.lastHeardUs > next->lastHeardUs) {
      next = &r;
      nextHeld = h;
    }
  }
  if (next == nullptr) return;
  if (f.hadActive && next->id != f.lastActive) {
    Event& e = AddEvent(EventKind::ForwarderMoved, g.key, nowUs);
    e.forwarder = f.number;
    e.hasSource = true;
    e.source = next->id.source;
    e.from = ToText(f.lastActive.source);
    e.to = ToText(next->id.source);
    // From the old router's report that it stopped, or, when it went
    // silent, its last report of it as active, to the new router's first
    // report of it as active; none when they overlap.
    const std::int64_t from = f.stoppedUs >= 0 ? f.stoppedUs : f.lastActiveUs;
    e.hasGap = from >= 0;
    const std::int64_t gapUs =
        forwarded ? 0 : nextHeld->activeSinceUs - from;
    e.gapMs = gapUs > 0 ? static_cast<double>(gapUs) / kUsPerMs : 0;
    ++f.moves;
  }
  f.hasActive = true;
  f.hadActive = true;
  f.active = next->id;
  f.lastActive = next->id;
  f.lastActiveUs = nextHeld->lastActiveUs;
  f.stoppedUs = -1;
  f.missingSinceUs = -1;
}

void GroupModel::TellNoActive(StandbyGroup& g, std::int64_t nowUs) {
  Event& e = AddEvent(EventKind::ActiveChanged, g.key, nowUs);
  e.hasSource = true;
  e.source = g.lastActiveId.source;
  e.from = ToText(g.lastActiveId.source);
  e.how = g.formerHow;
  g.noneDue = false;
}

void GroupModel::FollowVirtualIp(StandbyGroup& g, std::int64_t nowUs) {
  const Router* from = g.Active();
  if (from == nullptr || from->virtualIp.IsUnspecified()) {
    from = nullptr;
    for (const Router& r : g.routers) {
      if (r.virtualIp.IsUnspecified()) continue;
      if (from == nullptr || r.lastHeardUs >= from->lastHeardUs) from = &r;
    }
  }
  if (from == nullptr ||
      (g.hasVirtualIp && from->virtualIp == g.virtualIp &&
       from->moreVirtualIps == g.moreVirtualIps)) {
    return;
  }
  std::vector<IpAddress> before;
  if (g.hasVirtualIp) {
    before.push_back(g.virtualIp);
    before.insert(before.end(), g.moreVirtualIps.begin(),
                  g.moreVirtualIps.end());
  }
  if (g.key.protocol != Protocol::Hsrp) {
    // The version mix of VRRP is by VRID (see Assess), not by address.
    g.hasVirtualIp = true;
    g.virtualIp = from->virtualIp;
    g.moreVirtualIps = from->moreVirtualIps;
    Reindex(g, before);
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
      if (o != &g) Assess(*o, nowUs);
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
  Reindex(g, before);
}

void GroupModel::Reindex(StandbyGroup& g, const std::vector<IpAddress>& before) {
  for (const IpAddress& a : before) {
    const auto at = byAddress_.find(AddressKey{g.key.interface, a});
    if (at == byAddress_.end()) continue;
    auto& list = at->second;
    list.erase(std::remove(list.begin(), list.end(), &g), list.end());
    if (list.empty()) byAddress_.erase(at);
  }
  auto add = [&](const IpAddress& a) {
    auto& list = byAddress_[AddressKey{g.key.interface, a}];
    if (std::find(list.begin(), list.end(), &g) == list.end()) {
      list.push_back(&g);
    }
  };
  if (g.hasVirtualIp) {
    add(g.virtualIp);
    for (const IpAddress& a : g.moreVirtualIps) add(a);
  }
  // What was heard for addresses it no longer has is forgotten.
  g.hosts.KeepOnly(
      [&](const IpAddress& a) { return g.HasVirtualAddress(a); });
}

void GroupModel::Assess(StandbyGroup& g, std::int64_t nowUs) {
  if (g.key.protocol == Protocol::Vrrp) {
    // Versions 2 and 3 on one VRID, both heard: RFC 9568's transition.
    StandbyGroup* sibling = g.versionSibling;
    g.versionMix =
        sibling != nullptr && !g.routers.empty() && !sibling->routers.empty();
    // The other version's group has the problem as soon as this one.
    if (sibling != nullptr && sibling->versionMix != g.versionMix) {
      Assess(*sibling, nowUs);
    }
  }
  const ProblemSet now = AssessGroup(g, nowUs);
  const ProblemSet changed = now ^ g.problems;
  if (changed == 0) return;
  // Each caller counts the change in the model's revision once it is done.
  g.revision = revision_ + 1;
  for (int i = 0; i < kProblemKinds; ++i) {
    const auto p = static_cast<Problem>(i);
    if ((changed & Bit(p)) == 0) continue;
    const bool raised = (now & Bit(p)) != 0;
    Event& e =
        AddEvent(raised ? EventKind::ProblemRaised : EventKind::ProblemCleared,
                 g.key, nowUs);
    e.problem = p;
    if (raised) {
      e.detail = g.problemDetail[i];
    } else {
      std::string().swap(g.problemDetail[i]);  // its words are not kept
    }
  }
  g.problems = now;
}

void GroupModel::Tick(std::int64_t nowUs) {
  const std::uint64_t before = nextSequence_;
  for (const auto& owned : groups_) {
    StandbyGroup& g = *owned;
    const std::uint64_t was = nextSequence_;
    ExpireRouters(g, nowUs);
    FollowActive(g, nullptr, nowUs);
    if (!g.forwarders.empty()) FollowForwarders(g, nowUs, nullptr);
    FollowVirtualIp(g, nowUs);
    // Most groups have nothing of the hosts' to age or judge.
    if (!g.hosts.answers.empty()) g.hosts.Age(nowUs);
    if (!g.hosts.suspects.empty()) JudgeClaims(g, nowUs);
    Assess(g, nowUs);
    // What time alone changes comes with an event.
    if (nextSequence_ != was) g.revision = revision_ + 1;
  }
  FollowDefaultRouters(nowUs);
  if (nextSequence_ != before) ++revision_;
}

bool GroupModel::Expect(const GroupKey& key, Expectation expectation,
                        std::int64_t nowUs) {
  StandbyGroup* g = FindOrAdd(key);
  if (g == nullptr) return false;
  g->expected = std::make_shared<const Expectation>(std::move(expectation));
  Assess(*g, nowUs);
  g->revision = ++revision_;
  return true;
}

void GroupModel::NoteInterface(std::string_view interface, bool up,
                               std::int64_t nowUs) {
  GroupKey key;
  key.interface = std::string(interface);
  AddEvent(up ? EventKind::InterfaceUp : EventKind::InterfaceDown, key, nowUs);
  ++revision_;
}

void GroupModel::Clear() {
  groups_.clear();
  lastGroup_ = nullptr;
  byVip_.clear();
  byAddress_.clear();
  defaultRouters_.Clear();
  sourceMacs_.clear();
  groupCounts_.clear();
  routerCount_ = 0;
  events_.clear();
  ++generation_;
  ++layoutRevision_;
  ++revision_;
}

// What hosts are told: ARP and Neighbor Discovery.

void GroupModel::HeardLinkFrame(std::string_view interface,
                                const LinkFrame& frame, std::int64_t nowUs) {
  NoteHostFramesHeard(interface, frame.family);
  switch (frame.kind) {
    case LinkFrame::Kind::Malformed:
      ++malformedHost_[static_cast<int>(frame.family)]
                      [static_cast<int>(frame.reason)];
      return;
    case LinkFrame::Kind::Other:
      return;
    case LinkFrame::Kind::Claim:
      ++hostFrames_;
      HeardClaim(interface, frame.claim, nowUs);
      return;
    case LinkFrame::Kind::Advert:
      ++hostFrames_;
      HeardRouterAdvert(interface, frame.advert, nowUs);
      return;
  }
}

void GroupModel::NoteSourceMac(std::string_view interface,
                               const IpAddress& source, const Identifier& mac) {
  const std::pair<std::string_view, const IpAddress&> key{interface, source};
  auto at = sourceMacs_.find(key);
  if (at != sourceMacs_.end() && at->second == mac) return;
  if (at == sourceMacs_.end()) {
    if (sourceMacs_.size() >= limits_.maxAllRouters) sourceMacs_.clear();
    at = sourceMacs_.emplace(SourceKey{std::string(interface), source}, mac)
             .first;
  }
  at->second = mac;
  auto g = std::lower_bound(
      groups_.begin(), groups_.end(), interface,
      [](const std::unique_ptr<StandbyGroup>& x, std::string_view i) {
        return std::string_view(x->key.interface) < i;
      });
  for (; g != groups_.end() && (*g)->key.interface == interface; ++g) {
    for (Router& r : (*g)->routers) {
      if (r.id.source != source) continue;
      r.hasMac = true;
      r.mac = mac;
    }
  }
}

void GroupModel::NoteHostFramesHeard(std::string_view interface,
                                     Family family) {
  if (HostFramesHeard(interface, family)) return;
  // As many interfaces as groups are allowed in all: no flood of names
  // grows it past that.
  if (hostFramesHeard_.size() >= limits_.maxAllGroups) return;
  hostFramesHeard_.emplace(std::string(interface), family);
}

bool GroupModel::HostFramesHeard(std::string_view interface,
                                 Family family) const {
  return hostFramesHeard_.count(std::make_pair(interface, family)) != 0;
}

const std::vector<StandbyGroup*>* GroupModel::AddressGroups(
    std::string_view interface, const IpAddress& address) const {
  const auto at = byAddress_.find(AddressKey{interface, address});
  return at == byAddress_.end() ? nullptr : &at->second;
}

void GroupModel::HeardClaim(std::string_view interface,
                            const AddressClaim& claim, std::int64_t nowUs) {
  // Only a group's virtual address is followed: a host's ARP reply for its
  // own address costs a lookup and nothing more.
  const auto* groups = AddressGroups(interface, claim.address);
  if (groups == nullptr) return;
  for (StandbyGroup* g : *groups) {
    GroupAnswers& h = g->hosts;
    h.Record(claim.address, claim.mac, nowUs);
    if (!g->AnswersWith(claim.mac) && h.suspects.size() < kMostSuspectClaims) {
      h.suspects.push_back(ClaimSeen{nowUs, claim.address, claim.mac});
    }
    // A GLBP forwarder announces itself by its own messages. An
    // announcement of another router's MAC (the old one's, after a change)
    // sends the hosts elsewhere and announces nothing of this one: judged
    // against the router active when it came, or, for one that came first,
    // the router that then takes over.
    if (claim.announcement && g->key.protocol != Protocol::Glbp) {
      if (h.awaiting && g->AnnouncesActive(claim.mac)) {
        Event& e = AddEvent(EventKind::Announced, g->key, nowUs);
        e.address = claim.address;
        e.hasMac = true;
        e.mac = claim.mac;
        e.delayMs =
            static_cast<double>(std::max<std::int64_t>(0, nowUs - h.changeUs)) /
            kUsPerMs;
        h.hasAnnouncedMs = true;
        h.announcedMs = e.delayMs;
        g->announceDelays.Add(e.delayMs);
        h.awaiting = false;
        h.pending.timeUs = -1;
      } else if (!h.awaiting) {
        h.pending = ClaimSeen{nowUs, claim.address, claim.mac};
      }
    }
    JudgeClaims(*g, nowUs);
    Assess(*g, nowUs);
    g->revision = ++revision_;
  }
}

void GroupModel::AwaitAnnouncement(StandbyGroup& g, std::int64_t start) {
  GroupAnswers& h = g.hosts;
  h.hasAnnouncedMs = false;
  h.awaiting = false;
  if (g.key.protocol == Protocol::Glbp) return;
  // The new router announced a moment before its first message in state
  // active: that announcement is this change's.
  if (h.pending.timeUs >= 0 && h.pending.timeUs >= start - kAnnounceLeadUs &&
      g.AnnouncesActive(h.pending.mac)) {
    Event& e = AddEvent(EventKind::Announced, g.key,
                        std::max(start, h.pending.timeUs));
    e.address = h.pending.address;
    e.hasMac = true;
    e.mac = h.pending.mac;
    e.delayMs = static_cast<double>(
                    std::max<std::int64_t>(0, h.pending.timeUs - start)) /
                kUsPerMs;
    h.hasAnnouncedMs = true;
    h.announcedMs = e.delayMs;
    g.announceDelays.Add(e.delayMs);
  } else {
    h.awaiting = true;
    h.changeUs = start;
    h.hearable = HostFramesHeard(g.key.interface, g.key.family);
  }
  h.pending.timeUs = -1;
}

void GroupModel::JudgeClaims(StandbyGroup& g, std::int64_t nowUs) {
  GroupAnswers& h = g.hosts;
  if (h.suspects.empty()) return;
  const Router* active = g.Active();
  // A router that answers with its own address is told apart only by the
  // MAC its messages come from: where that is not known, no judgement.
  const bool judge = active == nullptr || active->hasMac;
  h.suspects.erase(
      std::remove_if(h.suspects.begin(), h.suspects.end(),
                     [&](const ClaimSeen& c) {
                       if (nowUs - c.timeUs < kClaimJudgedAfterUs) {
                         return false;
                       }
                       if (judge && !g.AnswersWith(c.mac) &&
                           c.timeUs >= h.lastConflictUs) {
                         h.lastConflictUs = c.timeUs;
                         h.conflict =
                             ToText(c.address) + " by " + IdentifierText(c.mac);
                       }
                       return true;
                     }),
      h.suspects.end());
}

void GroupModel::HeardRouterAdvert(std::string_view interface,
                                   const RouterAdvert& ra,
                                   std::int64_t nowUs) {
  defaultRouters_.Heard(interface, ra, nowUs, routerChanges_);
  FollowDefaultRouters(nowUs);
  ++revision_;
}

bool GroupModel::HasIpv6Group(std::string_view interface) const {
  auto at = std::lower_bound(
      groups_.begin(), groups_.end(), interface,
      [](const std::unique_ptr<StandbyGroup>& g, std::string_view i) {
        return std::string_view(g->key.interface) < i;
      });
  for (; at != groups_.end() && (*at)->key.interface == interface; ++at) {
    const StandbyGroup& g = **at;
    if (g.key.family == Family::Ipv6 && g.hasVirtualIp && !g.routers.empty()) {
      return true;
    }
  }
  return false;
}

void GroupModel::ExpectDefaultRouters(std::string_view interface,
                                      std::vector<IpAddress> sources) {
  for (auto& [name, list] : expectedRouters_) {
    if (name == interface) {
      list = std::move(sources);
      return;
    }
  }
  expectedRouters_.emplace_back(std::string(interface), std::move(sources));
}

void GroupModel::TellInterfaceProblem(const DefaultRouter& r, Problem problem,
                                      bool raised, std::string detail,
                                      std::int64_t nowUs) {
  GroupKey key;
  key.interface = r.interface;
  Event& e = AddEvent(
      raised ? EventKind::ProblemRaised : EventKind::ProblemCleared, key,
      nowUs);
  e.problem = problem;
  e.hasSource = true;
  e.source = r.advert.source;
  e.hasMac = r.advert.hasMac;
  e.mac = r.advert.mac;
  e.detail = std::move(detail);
}

void GroupModel::TellDefaultRouter(const DefaultRouterTable::Change& c,
                                   std::int64_t nowUs) {
  if (!c.appeared && c.router.bypasses) {
    TellInterfaceProblem(c.router, Problem::RaBypassesGroup, false, "",
                         nowUs);
  }
  if (!c.appeared && c.router.unexpected) {
    TellInterfaceProblem(c.router, Problem::UnexpectedRouter, false, "",
                         nowUs);
  }
  GroupKey key;
  key.interface = c.router.interface;
  Event& e = AddEvent(c.appeared ? EventKind::DefaultRouterAppeared
                                 : EventKind::DefaultRouterGone,
                      key, nowUs);
  e.hasSource = true;
  e.source = c.router.advert.source;
  e.hasMac = c.router.advert.hasMac;
  e.mac = c.router.advert.mac;
  if (!c.appeared) e.detail = c.reason;
}

void GroupModel::FollowDefaultRouters(std::int64_t nowUs) {
  defaultRouters_.Expire(nowUs, routerChanges_);
  for (const DefaultRouterTable::Change& c : routerChanges_) {
    TellDefaultRouter(c, nowUs);
  }
  routerChanges_.clear();
  for (DefaultRouter& r : defaultRouters_.routers()) {
    const auto* groups = AddressGroups(r.interface, r.advert.source);
    r.hasGroup = groups != nullptr && !groups->empty();
    if (r.hasGroup) r.group = groups->front()->key;
    const bool bypasses = !r.hasGroup && HasIpv6Group(r.interface);
    if (bypasses != r.bypasses) {
      r.bypasses = bypasses;
      TellInterfaceProblem(
          r, Problem::RaBypassesGroup, bypasses,
          bypasses ? "hosts may take " + ToText(r.advert.source) +
                         " as their default router, not a group's virtual "
                         "address"
                   : "",
          nowUs);
    }
    bool unexpected = false;
    for (const auto& [name, list] : expectedRouters_) {
      if (name != r.interface) continue;
      unexpected = std::find(list.begin(), list.end(), r.advert.source) ==
                   list.end();
    }
    if (unexpected != r.unexpected) {
      r.unexpected = unexpected;
      TellInterfaceProblem(
          r, Problem::UnexpectedRouter, unexpected,
          unexpected ? ToText(r.advert.source) +
                           " is no default router the baseline lists"
                     : "",
          nowUs);
    }
  }
}

}  // namespace standora
