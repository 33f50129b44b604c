// Follows this machine's interfaces: which are there, up or down, with
// which addresses, and what changed since the last look. A change is read
// from the interfaces themselves, never pieced together from messages, so
// none can be lost.
#pragma once

#include <string>
#include <vector>

#include "multicast_sockets.h"

namespace standora {

class InterfaceWatch {
 public:
  enum class Change { Appeared, Changed, Gone };
  struct Difference {
    Change change;
    platform::InterfaceInfo interface;  // as it is now; as it was if Gone
  };

  explicit InterfaceWatch(platform::MulticastSockets& sockets);
  ~InterfaceWatch();
  InterfaceWatch(const InterfaceWatch&) = delete;
  InterfaceWatch& operator=(const InterfaceWatch&) = delete;

  // Starts watching and takes the first look. False, with `problem` in
  // words, when the interfaces cannot be watched or read.
  bool Start(std::string& problem);
  // Polls readable when something may have changed; -1 before Start.
  int descriptor() const;
  // After the descriptor polled readable: what changed since the last look.
  std::vector<Difference> Look();

  const std::vector<platform::InterfaceInfo>& interfaces() const {
    return now_;
  }
  // The interface named `name`; null when there is none.
  const platform::InterfaceInfo* Find(const std::string& name) const;

 private:
  platform::MulticastSockets& sockets_;
  int watch_ = -1;
  std::vector<platform::InterfaceInfo> now_;
};

// Up, not loopback, with an IPv4 address or an IPv6 link-local address: an
// interface HSRP may be heard on.
bool Suitable(const platform::InterfaceInfo& interface);

}  // namespace standora
