#include "standby_group.h"

#include "virtual_mac.h"

namespace standora {

const Router* StandbyGroup::Find(const RouterId& id) const {
  for (const Router& r : routers) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

Router* StandbyGroup::Find(const RouterId& id) {
  for (Router& r : routers) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

const Forwarder* StandbyGroup::FindForwarder(std::uint8_t number) const {
  for (const Forwarder& f : forwarders) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

const Router* StandbyGroup::ForwarderOwner(const Forwarder& f) const {
  return f.hasActive ? Find(f.active) : nullptr;
}

const HeldForwarder* StandbyGroup::ForwarderFacts(const Forwarder& f) const {
  if (const Router* owner = ForwarderOwner(f)) {
    if (const HeldForwarder* held = owner->ForwarderReportOf(f.number)) {
      return held;
    }
  }
  for (const Router& r : routers) {
    if (const HeldForwarder* held = r.ForwarderReportOf(f.number)) return held;
  }
  return nullptr;
}

const Router* StandbyGroup::Active() const {
  return hasActive ? Find(activeId) : nullptr;
}

bool StandbyGroup::HasVirtualAddress(const IpAddress& address) const {
  if (!hasVirtualIp) return false;
  if (virtualIp == address) return true;
  for (const IpAddress& a : moreVirtualIps) {
    if (a == address) return true;
  }
  return false;
}

bool StandbyGroup::AnswersWith(const Identifier& mac) const {
  if (IsDerivedVirtualMac(key, mac)) return true;
  for (const Router& r : routers) {
    for (const HeldForwarder& f : r.forwarders) {
      if (f.report.mac == mac) return true;
    }
  }
  const Router* active = Active();
  return active != nullptr && active->hasMac && active->mac == mac;
}

bool StandbyGroup::AnnouncesActive(const Identifier& mac) const {
  const Router* active = Active();
  return AnswersWith(mac) || (active != nullptr && !active->hasMac);
}

const Router* StandbyGroup::Standby() const {
  // VRRP's and CARP's backups are silent: which one is next is not heard
  // (a master taken over from is a backup, not the next in line).
  if (OnlyMasterSpeaks(key.protocol)) return nullptr;
  const Router* best = nullptr;
  for (const Router& r : routers) {
    if (r.state != RouterState::Standby) continue;
    if (best == nullptr || r.priority > best->priority) best = &r;
  }
  return best;
}

}  // namespace standora
