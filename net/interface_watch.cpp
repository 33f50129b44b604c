#include "interface_watch.h"

#include "group_listener.h"

namespace standora {
namespace {

bool Same(const platform::InterfaceInfo& a, const platform::InterfaceInfo& b) {
  return a.index == b.index && a.up == b.up && a.loopback == b.loopback &&
         a.ipv4 == b.ipv4 && a.hasLinkLocal6 == b.hasLinkLocal6;
}

}  // namespace

bool Suitable(const platform::InterfaceInfo& i) {
  return i.up && !i.loopback && (!i.ipv4.empty() || i.hasLinkLocal6);
}

InterfaceWatch::InterfaceWatch(platform::MulticastSockets& sockets)
    : sockets_(sockets) {}

InterfaceWatch::~InterfaceWatch() {
  if (watch_ >= 0) sockets_.Close(watch_);
}

bool InterfaceWatch::Start(std::string& problem) {
  int error = 0;
  watch_ = sockets_.WatchInterfaces(error);
  if (watch_ < 0) {
    problem = "interfaces cannot be followed: " + ErrorWords(error);
    return false;
  }
  now_ = sockets_.Interfaces(error);
  if (now_.empty() && error != 0) {
    problem = "interfaces cannot be read: " + ErrorWords(error);
    return false;
  }
  return true;
}

int InterfaceWatch::descriptor() const {
  return watch_ < 0 ? -1 : sockets_.Descriptor(watch_);
}

const platform::InterfaceInfo* InterfaceWatch::Find(
    const std::string& name) const {
  for (const platform::InterfaceInfo& i : now_) {
    if (i.name == name) return &i;
  }
  return nullptr;
}

std::vector<InterfaceWatch::Difference> InterfaceWatch::Look() {
  std::vector<Difference> changes;
  if (watch_ < 0 || !sockets_.InterfacesChanged(watch_)) return changes;
  int error = 0;
  std::vector<platform::InterfaceInfo> next = sockets_.Interfaces(error);
  if (next.empty() && error != 0) return changes;  // look again next time
  for (const platform::InterfaceInfo& was : now_) {
    bool kept = false;
    for (const platform::InterfaceInfo& is : next) kept |= is.name == was.name;
    if (!kept) changes.push_back({Change::Gone, was});
  }
  for (const platform::InterfaceInfo& is : next) {
    const platform::InterfaceInfo* was = Find(is.name);
    if (was == nullptr) {
      changes.push_back({Change::Appeared, is});
    } else if (!Same(*was, is)) {
      changes.push_back({Change::Changed, is});
    }
  }
  now_ = std::move(next);
  return changes;
}

}  // namespace standora
