// When the switch saw a mirrored frame, on this probe's clock. An ERSPAN
// type III session stamps each frame (32 bits of 100 µs or 100 ns, so it
// wraps); the stamps are carried onto the arrival times by the session's
// least-delayed frame of the last minute or two, so the transport's
// jitter drops out of what is measured through the mirror. A time is
// never later than the frame's arrival. A stamp that jumps back by more
// than a second from where the session's clock stood (the switch's clock
// was set) starts the session's mapping afresh. Sessions beyond the bound
// use their arrival times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace standora {

class MirrorClock {
 public:
  static constexpr std::size_t kMostSessions = 8192;
  static constexpr std::int64_t kWindowUs = 60'000'000;
  static constexpr std::int64_t kStepUs = 1'000'000;

  // The time to use for a frame of `session` stamped `stamp` (units of
  // `unitNs`) that arrived at `arrivalUs`.
  std::int64_t At(std::string_view session, std::uint32_t stamp,
                  std::uint32_t unitNs, std::int64_t arrivalUs);

 private:
  struct Session {
    std::uint32_t lastStamp = 0;
    std::int64_t ticks = 0;  // the stamps so far, unwrapped
    std::uint32_t unitNs = 0;
    // The least arrival less stamp time, this window and the one before.
    std::int64_t windowStartUs = 0;
    std::int64_t windowLeast = 0;
    std::int64_t earlierLeast = 0;
  };
  std::map<std::string, Session, std::less<>> sessions_;
};

}  // namespace standora
