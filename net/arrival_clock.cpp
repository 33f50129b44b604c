#include "arrival_clock.h"

#include <algorithm>

namespace standora {

std::int64_t ArrivalClock::At(std::int64_t arrivalUs) {
  const std::int64_t age =
      arrivalUs <= 0 ? 0
                     : std::clamp<std::int64_t>(wallNowUs_ - arrivalUs, 0,
                                                kMostAgeUs);
  const std::int64_t t = std::max(clockNowUs_ - age, floorUs_);
  floorUs_ = t;
  return t;
}

}  // namespace standora
