#include "group_health.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace standora {
namespace {

bool Competes(const Router& r) {
  return r.state == RouterState::Speak || r.state == RouterState::Standby ||
         r.state == RouterState::Active;
}

// Two routers would tie in an election: the same priority (CARP: the same
// demotion and skew).
bool Ties(const Router& a, const Router& b, Protocol protocol) {
  if (protocol == Protocol::Carp) {
    return a.demotion == b.demotion && a.skew == b.skew;
  }
  return a.priority == b.priority;
}

// The router's virtual addresses differ from `o`'s.
bool OtherAddresses(const Router& r, const Router& o) {
  return r.virtualIp != o.virtualIp || r.moreVirtualIps != o.moreVirtualIps;
}

std::string AddressWords(const Router& r) {
  std::string words = ToText(r.virtualIp);
  for (const IpAddress& a : r.moreVirtualIps) words += " " + ToText(a);
  return words;
}

std::string AuthWords(const Authentication& a) {
  switch (a.kind) {
    case AuthKind::None:
      return "none";
    case AuthKind::Text:
      return "text";
    case AuthKind::Md5:
      return "md5 key " + std::to_string(a.keyId);
    case AuthKind::Ah:
      return "ah";
  }
  return "";
}

std::string TimerWords(const Router& r, Protocol protocol) {
  // VRRP's and CARP's hold time follows from the interval and the rank.
  if (OnlyMasterSpeaks(protocol)) return std::to_string(r.helloMs) + " ms";
  return std::to_string(r.helloMs) + "/" + std::to_string(r.holdMs) + " ms";
}

// `since` starts when `holds` first does and is forgotten when it stops;
// true once the condition has held for longer than `limitUs`.
bool Lasted(bool holds, std::int64_t& since, std::int64_t nowUs,
            std::int64_t limitUs) {
  if (!holds) {
    since = -1;
    return false;
  }
  if (since < 0) since = nowUs;
  return nowUs - since > limitUs;
}

// Adds `problem` with `detail` to `set` when `raised`.
void Mark(StandbyGroup& g, ProblemSet& set, Problem problem, bool raised,
          std::string_view detail) {
  if (!raised) return;
  set |= Bit(problem);
  g.problemDetail[static_cast<int>(problem)].assign(detail);
}

std::string ForwarderWords(std::uint8_t number) {
  return "forwarder " + std::to_string(number);
}

// GLBP's forwarders: one without a router past the hold time, one reported
// with two virtual MACs, a router forwarding with weight 0.
void AssessForwarders(StandbyGroup& g, ProblemSet& set, bool heard,
                      std::int64_t holdUs, std::int64_t nowUs) {
  std::string missing, macs, zero;
  for (const Forwarder& f : g.forwarders) {
    if (heard && !f.hasActive && f.missingSinceUs >= 0 &&
        nowUs - f.missingSinceUs > holdUs) {
      missing += (missing.empty() ? "" : ", ") + ForwarderWords(f.number);
    }
    // Told in words only when the MACs differ: a tick assesses every
    // group.
    const HeldForwarder* first = nullptr;
    bool differs = false;
    for (const Router& r : g.routers) {
      const HeldForwarder* h = r.ForwarderReportOf(f.number);
      if (h == nullptr) continue;
      if (first == nullptr) first = h;
      differs = differs || h->report.mac != first->report.mac;
    }
    if (!differs) continue;
    std::string seen;
    for (const Router& r : g.routers) {
      if (const HeldForwarder* h = r.ForwarderReportOf(f.number)) {
        seen += (seen.empty() ? "" : ", ") + IdentifierText(h->report.mac) +
                " from " + ToText(r.id.source);
      }
    }
    macs += (macs.empty() ? "" : "; ") + ForwarderWords(f.number) + ": " + seen;
  }
  for (const Router& r : g.routers) {
    for (const HeldForwarder& h : r.forwarders) {
      if (!h.report.Active() || h.report.weight != 0) continue;
      zero += (zero.empty() ? "" : ", ") + ToText(r.id.source) + " " +
              ForwarderWords(h.report.number);
    }
  }
  Mark(g, set, Problem::ForwarderMissing, !missing.empty(), missing);
  Mark(g, set, Problem::MacMismatch, !macs.empty(), macs);
  Mark(g, set, Problem::WeightZero, !zero.empty(), zero);
}

}  // namespace

ProblemSet AssessGroup(StandbyGroup& g, std::int64_t nowUs) {
  ProblemSet set = 0;
  const Router* first = nullptr;     // the first router heard
  const Router* vipFirst = nullptr;  // the first with a virtual IP
  int actives = 0;
  std::uint32_t activeHelloMs = 0;
  std::int64_t maxHoldUs = 0;
  bool standby = false;
  const Router* tieA = nullptr;
  const Router* tieB = nullptr;
  bool vipDiffers = false, timersDiffer = false, authDiffers = false;
  bool defaultAuth = false;
  const Protocol protocol = g.key.protocol;
  const bool hsrp = protocol == Protocol::Hsrp;
  const bool holdSent = !OnlyMasterSpeaks(protocol);
  std::string variants, owners;
  int ownerCount = 0;

  for (const Router& r : g.routers) {
    if (r.checksumVariant) {
      variants += (variants.empty() ? "" : ", ") + ToText(r.id.source);
    }
    if (r.priority == 255 && protocol == Protocol::Vrrp &&
        r.ClaimsActive() && !r.SilentAt(nowUs)) {
      ++ownerCount;
      owners += (owners.empty() ? "" : ", ") + ToText(r.id.source);
    }
    maxHoldUs = std::max(maxHoldUs, r.HoldLimitUs());
    if (r.ClaimsActive() && !r.SilentAt(nowUs)) {
      ++actives;
      activeHelloMs = std::max(activeHelloMs, r.helloMs);
    }
    if (r.state == RouterState::Standby) standby = true;
    if (hsrp && r.auth.kind == AuthKind::Text &&
        r.auth.text == kDefaultAuthText) {
      defaultAuth = true;
    }
    if (first == nullptr) {
      first = &r;
    } else {
      timersDiffer = timersDiffer || r.helloMs != first->helloMs ||
                     (holdSent && r.holdMs != first->holdMs);
      authDiffers = authDiffers || r.auth != first->auth;
    }
    if (!r.virtualIp.IsUnspecified()) {
      if (vipFirst == nullptr) {
        vipFirst = &r;
      } else if (OtherAddresses(r, *vipFirst)) {
        vipDiffers = true;
      }
    }
    if (tieA == nullptr && Competes(r)) {
      for (const Router& o : g.routers) {
        if (&o == &r) break;
        if (Competes(o) && Ties(o, r, protocol)) {
          tieA = &o;
          tieB = &r;
          break;
        }
      }
    }
  }

  const bool heard = !g.routers.empty();
  if (Lasted(actives >= 2, g.twoActiveSinceUs, nowUs,
             std::int64_t{activeHelloMs} * kUsPerMs)) {
    std::string list;
    for (const Router& r : g.routers) {
      if (!r.ClaimsActive() || r.SilentAt(nowUs)) continue;
      list += (list.empty() ? "" : ", ") + ToText(r.id.source);
    }
    Mark(g, set, Problem::TwoActive, true, std::move(list));
  }
  Mark(g, set, Problem::NoActive,
       Lasted(heard && actives == 0, g.noActiveSinceUs, nowUs, maxHoldUs), "");
  const Router* active = g.Active();
  // VRRP's and CARP's backups are silent: no standby is heard by design.
  Mark(g, set, Problem::NoStandby,
       Lasted(hsrp && active != nullptr && !standby, g.noStandbySinceUs, nowUs,
              active != nullptr ? active->HoldLimitUs() : 0),
       "");
  Mark(g, set, Problem::ChecksumVariant, !variants.empty(), variants);
  if (!g.forwarders.empty()) {
    AssessForwarders(g, set, heard, maxHoldUs, nowUs);
  }
  Mark(g, set, Problem::OwnerConflict, ownerCount >= 2, owners);

  if (vipDiffers || timersDiffer || authDiffers) {
    std::string vips, timers, auths;
    for (const Router& r : g.routers) {
      const std::string who = ToText(r.id.source) + " ";
      if (!r.virtualIp.IsUnspecified()) {
        vips += (vips.empty() ? "" : ", ") + who + AddressWords(r);
      }
      timers += (timers.empty() ? "" : ", ") + who + TimerWords(r, protocol);
      auths += (auths.empty() ? "" : ", ") + who + AuthWords(r.auth);
    }
    Mark(g, set, Problem::VipMismatch, vipDiffers, vips);
    Mark(g, set, Problem::TimerMismatch, timersDiffer, timers);
    Mark(g, set, Problem::AuthMismatch, authDiffers, auths);
  }
  Mark(g, set, Problem::DefaultAuth, defaultAuth, "");
  if (tieA != nullptr) {
    Mark(g, set, Problem::PriorityTie, true,
         ToText(tieA->id.source) + " and " + ToText(tieB->id.source) + " at " +
             (protocol == Protocol::Carp
                  ? "skew " + std::to_string(tieA->skew)
                  : std::to_string(tieA->priority)));
  }

  const std::int64_t oldest = g.activeChangesUs[0];
  Mark(g, set, Problem::Flapping,
       oldest >= 0 && nowUs - oldest <= kFlapWindowUs, "");
  Mark(g, set, Problem::VersionMix, g.versionMix, "");
  // What the hosts were told: a change not announced within 3 s where
  // announcements can be heard, a virtual address claimed by another MAC
  // within ten minutes.
  const GroupAnswers& hosts = g.hosts;
  Mark(g, set, Problem::NotAnnounced,
       hosts.awaiting && hosts.hearable &&
           nowUs - hosts.changeUs > kAnnounceWithinUs,
       "");
  Mark(g, set, Problem::AddressConflict,
       hosts.lastConflictUs >= 0 &&
           nowUs - hosts.lastConflictUs <= kAnswerMemoryUs,
       hosts.conflict);

  std::string lossy;
  for (const Router& r : g.routers) {
    if (r.hellosMissed < kHelloLossCount ||
        r.MissedSince(nowUs - kHelloLossWindowUs) < kHelloLossCount) {
      continue;
    }
    lossy += (lossy.empty() ? "" : ", ") + ToText(r.id.source) + " missed " +
             std::to_string(r.hellosMissed);
  }
  Mark(g, set, Problem::HelloLoss, !lossy.empty(), lossy);

  if (g.expected != nullptr) {
    const Expectation& x = *g.expected;
    std::string unknown;
    int live = 0;
    for (const Router& r : g.routers) {
      if (!r.SilentAt(nowUs)) ++live;
      if (std::find(x.routers.begin(), x.routers.end(), r.id.source) ==
          x.routers.end()) {
        unknown += (unknown.empty() ? "" : ", ") + ToText(r.id.source);
      }
    }
    Mark(g, set, Problem::UnknownRouter, !unknown.empty(), unknown);
    std::string unexpected;
    if (active != nullptr &&
        (!x.hasActive || active->id.source != x.active)) {
      unexpected = ToText(active->id.source) + " instead of " +
                   (x.hasActive ? ToText(x.active) : std::string("none"));
    }
    // A forwarder listed is forwarded by another router than expected, or
    // by one where none was (one nobody reports is forwarder-missing's).
    for (const ExpectedForwarder& e : x.forwarders) {
      const Forwarder* f = g.FindForwarder(e.number);
      const Router* owner = f != nullptr ? g.ForwarderOwner(*f) : nullptr;
      if (owner == nullptr || (e.hasActive && owner->id.source == e.active)) {
        continue;
      }
      unexpected += (unexpected.empty() ? "" : ", ") + ForwarderWords(e.number) +
                    " " + ToText(owner->id.source) + " instead of " +
                    (e.hasActive ? ToText(e.active) : std::string("none"));
    }
    Mark(g, set, Problem::UnexpectedActive, !unexpected.empty(), unexpected);
    Mark(g, set, Problem::ExpectedGroupSilent,
         Lasted(live == 0, g.silentSinceUs, nowUs, kExpectedSilenceUs), "");
  }
  return set;
}

}  // namespace standora
