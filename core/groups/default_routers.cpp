#include "default_routers.h"

#include <algorithm>
#include <tuple>

namespace standora {
namespace {

bool Before(const DefaultRouter& r, std::string_view interface,
            const IpAddress& source) {
  return std::tie(r.interface, r.advert.source) <
         std::tie(interface, source);
}

}  // namespace

void DefaultRouterTable::Heard(std::string_view interface,
                               const RouterAdvert& advert, std::int64_t nowUs,
                               std::vector<Change>& changes) {
  auto at = std::lower_bound(
      routers_.begin(), routers_.end(), advert.source,
      [&](const DefaultRouter& r, const IpAddress& source) {
        return Before(r, interface, source);
      });
  const bool known = at != routers_.end() && at->interface == interface &&
                     at->advert.source == advert.source;
  if (advert.lifetimeS == 0) {
    if (known) {
      changes.push_back(Change{false, *at, "lifetime-zero"});
      routers_.erase(at);
    }
    return;
  }
  if (known) {
    at->advert = advert;
    at->lastSeenUs = nowUs;
    return;
  }
  // Room for it: the one heard longest ago, on this interface when it is
  // full, else anywhere, gives its place up.
  const std::size_t here = static_cast<std::size_t>(std::count_if(
      routers_.begin(), routers_.end(),
      [&](const DefaultRouter& r) { return r.interface == interface; }));
  if (here >= kMostPerInterface || routers_.size() >= kMostInAll) {
    auto stalest = routers_.end();
    for (auto r = routers_.begin(); r != routers_.end(); ++r) {
      if (here >= kMostPerInterface && r->interface != interface) continue;
      if (stalest == routers_.end() || r->lastSeenUs < stalest->lastSeenUs) {
        stalest = r;
      }
    }
    routers_.erase(stalest);
    ++dropped_;
    at = std::lower_bound(
        routers_.begin(), routers_.end(), advert.source,
        [&](const DefaultRouter& r, const IpAddress& source) {
          return Before(r, interface, source);
        });
  }
  DefaultRouter r;
  r.interface = std::string(interface);
  r.advert = advert;
  r.lastSeenUs = nowUs;
  changes.push_back(Change{true, r, ""});
  routers_.insert(at, std::move(r));
}

void DefaultRouterTable::Expire(std::int64_t nowUs,
                                std::vector<Change>& changes) {
  routers_.erase(std::remove_if(routers_.begin(), routers_.end(),
                                [&](const DefaultRouter& r) {
                                  if (nowUs <= r.ExpiresUs()) return false;
                                  changes.push_back(Change{false, r, "expired"});
                                  return true;
                                }),
                 routers_.end());
}

}  // namespace standora
