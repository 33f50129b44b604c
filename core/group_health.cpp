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

std::string TimerWords(const Router& r) {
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

  for (const Router& r : g.routers) {
    maxHoldUs = std::max(maxHoldUs, r.HoldLimitUs());
    if (r.ClaimsActive() && !r.SilentAt(nowUs)) {
      ++actives;
      activeHelloMs = std::max(activeHelloMs, r.helloMs);
    }
    if (r.state == RouterState::Standby) standby = true;
    if (r.auth.kind == AuthKind::Text && r.auth.text == kDefaultAuthText) {
      defaultAuth = true;
    }
    if (first == nullptr) {
      first = &r;
    } else {
      timersDiffer = timersDiffer || r.helloMs != first->helloMs ||
                     r.holdMs != first->holdMs;
      authDiffers = authDiffers || r.auth != first->auth;
    }
    if (!r.virtualIp.IsUnspecified()) {
      if (vipFirst == nullptr) {
        vipFirst = &r;
      } else if (r.virtualIp != vipFirst->virtualIp) {
        vipDiffers = true;
      }
    }
    if (tieA == nullptr && Competes(r)) {
      for (const Router& o : g.routers) {
        if (&o == &r) break;
        if (Competes(o) && o.priority == r.priority) {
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
  Mark(g, set, Problem::NoStandby,
       Lasted(active != nullptr && !standby, g.noStandbySinceUs, nowUs,
              active != nullptr ? active->HoldLimitUs() : 0),
       "");

  if (vipDiffers || timersDiffer || authDiffers) {
    std::string vips, timers, auths;
    for (const Router& r : g.routers) {
      const std::string who = ToText(r.id.source) + " ";
      if (!r.virtualIp.IsUnspecified()) {
        vips += (vips.empty() ? "" : ", ") + who + ToText(r.virtualIp);
      }
      timers += (timers.empty() ? "" : ", ") + who + TimerWords(r);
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
             std::to_string(tieA->priority));
  }

  const std::int64_t oldest = g.activeChangesUs[0];
  Mark(g, set, Problem::Flapping,
       oldest >= 0 && nowUs - oldest <= kFlapWindowUs, "");
  Mark(g, set, Problem::VersionMix, g.versionMix, "");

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
    if (active != nullptr &&
        (!x.hasActive || active->id.source != x.active)) {
      Mark(g, set, Problem::UnexpectedActive, true,
           ToText(active->id.source) + " instead of " +
               (x.hasActive ? ToText(x.active) : std::string("none")));
    }
    Mark(g, set, Problem::ExpectedGroupSilent,
         Lasted(live == 0, g.silentSinceUs, nowUs, kExpectedSilenceUs), "");
  }
  return set;
}

}  // namespace standora
