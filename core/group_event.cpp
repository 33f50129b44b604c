#include "group_event.h"

namespace standora {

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
  }
  return "";
}

const char* HowName(How how) {
  switch (how) {
    case How::Unknown:
      return "";
    case How::Coup:
      return "coup";
    case How::Resign:
      return "resign";
    case How::Silent:
      return "silent";
  }
  return "";
}

}  // namespace standora
