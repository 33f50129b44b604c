#include "group_event.h"

#include <cmath>
#include <cstdio>

namespace standora {

std::string DurationWords(double ms) {
  char text[48];
  if (ms < 1000) {
    std::snprintf(text, sizeof text, ms == std::floor(ms) ? "%.0f ms" : "%.3f ms", ms);
  } else {
    std::snprintf(text, sizeof text, "%.3f s", ms / 1000);
  }
  return text;
}

std::string GapWords(double gapMs, Protocol protocol) {
  const std::string without = OnlyMasterSpeaks(protocol)
                                  ? " without a master"
                                  : " without an active router";
  if (gapMs < 0) return "no time" + without + " (" + DurationWords(-gapMs) + " overlap)";
  return DurationWords(gapMs) + without;
}

const char* ProblemName(Problem problem) {
  switch (problem) {
    case Problem::TwoActive:
      return "two-active";
    case Problem::NoActive:
      return "no-active";
    case Problem::NoStandby:
      return "no-standby";
    case Problem::VipMismatch:
      return "vip-mismatch";
    case Problem::TimerMismatch:
      return "timer-mismatch";
    case Problem::AuthMismatch:
      return "auth-mismatch";
    case Problem::DefaultAuth:
      return "default-auth";
    case Problem::PriorityTie:
      return "priority-tie";
    case Problem::Flapping:
      return "flapping";
    case Problem::VersionMix:
      return "version-mix";
    case Problem::HelloLoss:
      return "hello-loss";
    case Problem::UnknownRouter:
      return "unknown-router";
    case Problem::UnexpectedActive:
      return "unexpected-active";
    case Problem::ChecksumVariant:
      return "checksum-variant";
    case Problem::OwnerConflict:
      return "owner-conflict";
    case Problem::ExpectedGroupSilent:
      return "expected-group-silent";
    case Problem::ForwarderMissing:
      return "forwarder-missing";
    case Problem::MacMismatch:
      return "mac-mismatch";
    case Problem::WeightZero:
      return "weight-zero";
    case Problem::NotAnnounced:
      return "not-announced";
    case Problem::AddressConflict:
      return "address-conflict";
    case Problem::RaBypassesGroup:
      return "ra-bypasses-group";
    case Problem::UnexpectedRouter:
      return "unexpected-router";
  }
  return "";
}

std::string ProblemNames(ProblemSet set) {
  std::string out;
  for (int i = 0; i < kProblemKinds; ++i) {
    const auto p = static_cast<Problem>(i);
    if ((set & Bit(p)) == 0) continue;
    if (!out.empty()) out += ", ";
    out += ProblemName(p);
  }
  return out;
}

const char* EventName(EventKind kind) {
  switch (kind) {
    case EventKind::RouterAppeared:
      return "router-appeared";
    case EventKind::StateChanged:
      return "state-changed";
    case EventKind::ActiveChanged:
      return "active-changed";
    case EventKind::RouterSilent:
      return "router-silent";
    case EventKind::ProblemRaised:
      return "problem";
    case EventKind::ProblemCleared:
      return "problem-cleared";
    case EventKind::InterfaceUp:
      return "interface-up";
    case EventKind::InterfaceDown:
      return "interface-down";
    case EventKind::ForwarderMoved:
      return "forwarder-moved";
    case EventKind::Announced:
      return "announced";
    case EventKind::DefaultRouterAppeared:
      return "default-router-appeared";
    case EventKind::DefaultRouterGone:
      return "default-router-gone";
  }
  return "";
}

bool IsOfInterface(const Event& e) {
  return IsInterfaceEvent(e.kind) ||
         ((e.kind == EventKind::ProblemRaised ||
           e.kind == EventKind::ProblemCleared) &&
          IsInterfaceProblem(e.problem));
}

const char* HowName(How how) {
  switch (how) {
    case How::Unknown:
      return "";
    case How::Coup:
      return "coup";
    case How::Resign:
      return "resign";
    case How::Preempt:
      return "preempt";
    case How::Silent:
      return "silent";
  }
  return "";
}

}  // namespace standora
