#include "mirror_clock.h"

#include <algorithm>

namespace standora {

std::int64_t MirrorClock::At(std::string_view session, std::uint32_t stamp,
                             std::uint32_t unitNs, std::int64_t arrivalUs) {
  if (unitNs == 0) return arrivalUs;
  auto found = sessions_.find(session);
  const bool fresh = found == sessions_.end();
  if (fresh) {
    if (sessions_.size() >= kMostSessions) return arrivalUs;
    found = sessions_.emplace(std::string(session), Session()).first;
  }
  Session& s = found->second;
  if (fresh || s.unitNs != unitNs) {
    s = Session();
    s.unitNs = unitNs;
    s.ticks = stamp;
  } else {
    // A step of the 32-bit stamp, either way, across its wrap.
    s.ticks += static_cast<std::int32_t>(stamp - s.lastStamp);
  }
  s.lastStamp = stamp;
  const std::int64_t switchUs =
      s.ticks * static_cast<std::int64_t>(unitNs) / 1000;
  const std::int64_t offset = arrivalUs - switchUs;
  const std::int64_t least = std::min(s.windowLeast, s.earlierLeast);
  if (fresh || s.windowStartUs == 0 || offset > least + kStepUs) {
    // The first frame, or the switch's clock went back: afresh.
    s.windowStartUs = arrivalUs;
    s.windowLeast = s.earlierLeast = offset;
    return arrivalUs;
  }
  if (arrivalUs - s.windowStartUs >= kWindowUs) {
    s.earlierLeast = s.windowLeast;
    s.windowLeast = offset;
    s.windowStartUs = arrivalUs;
  } else {
    s.windowLeast = std::min(s.windowLeast, offset);
  }
  return switchUs + std::min(s.windowLeast, s.earlierLeast);
}

}  // namespace standora
