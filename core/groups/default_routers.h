// The routers that offer themselves to an interface's IPv6 hosts as default
// router, as their Router Advertisements say: kept while their router
// lifetime runs, gone when it runs out or is advertised as 0. Bounded: at
// most `kMostPerInterface` an interface and `kMostInAll` in all (the one
// heard longest ago gives its place up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "group_key.h"
#include "link_frame.h"

namespace standora {

struct DefaultRouter {
  std::string interface;
  RouterAdvert advert;  // its latest advertisement
  std::int64_t lastSeenUs = 0;
  // The group whose virtual address it advertises from, if any (the
  // model's to set), and whether it bypasses the groups of its interface.
  bool hasGroup = false;
  GroupKey group;
  bool bypasses = false;
  // A baseline lists the interface's default routers, and not this one.
  bool unexpected = false;

  std::int64_t ExpiresUs() const {
    return lastSeenUs + std::int64_t{advert.lifetimeS} * 1'000'000;
  }
};

class DefaultRouterTable {
 public:
  static constexpr std::size_t kMostPerInterface = 16;
  static constexpr std::size_t kMostInAll = 1024;

  // What an advertisement or the time changed.
  struct Change {
    bool appeared = true;  // else gone
    DefaultRouter router;  // as it was
    const char* reason = "";  // gone: "lifetime-zero" or "expired"
  };

  // A Router Advertisement heard on `interface`: a router offering itself
  // (lifetime above 0) appears or is renewed; one advertising lifetime 0
  // is gone.
  void Heard(std::string_view interface, const RouterAdvert& advert,
             std::int64_t nowUs, std::vector<Change>& changes);
  // Routers whose lifetime has run out are gone.
  void Expire(std::int64_t nowUs, std::vector<Change>& changes);
  void Clear() { routers_.clear(); }

  // By interface, then source.
  const std::vector<DefaultRouter>& routers() const { return routers_; }
  std::vector<DefaultRouter>& routers() { return routers_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::vector<DefaultRouter> routers_;
  std::uint64_t dropped_ = 0;
};

}  // namespace standora
