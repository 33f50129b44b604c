// Puts datagrams on the group model's clock by when the system received
// them, not when they were read: a batch read after a stall keeps the
// times its datagrams came at, so a hand-over of a few milliseconds is not
// read as none. The system stamps arrivals by its wall clock, which may be
// stepped; the model's clock is monotonic. So a datagram's age at the read
// (wall clock now less its stamp, never negative, at most kMostAgeUs) is
// taken from the model clock's now, and its time is never before one
// already handed out.
#pragma once

#include <cstdint>
#include <limits>

namespace standora {

class ArrivalClock {
 public:
  // A read of the system's stamps counts no further back than this.
  static constexpr std::int64_t kMostAgeUs = 2'000'000;

  // Before each read: the model clock's now and the wall clock's now, in
  // microseconds.
  void Read(std::int64_t clockNowUs, std::int64_t wallNowUs) {
    clockNowUs_ = clockNowUs;
    wallNowUs_ = wallNowUs;
  }
  // The model's time of a datagram the system stamped `arrivalUs` (wall
  // clock, 0: not stamped, taken as the read's now).
  std::int64_t At(std::int64_t arrivalUs);
  // The model was handed `clockUs` by another way (a tick): no datagram
  // comes before it.
  void Handed(std::int64_t clockUs) {
    if (clockUs > floorUs_) floorUs_ = clockUs;
  }

 private:
  std::int64_t clockNowUs_ = 0;
  std::int64_t wallNowUs_ = 0;
  std::int64_t floorUs_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace standora
