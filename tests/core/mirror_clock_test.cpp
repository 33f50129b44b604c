// An ERSPAN type III session's own time stamps carried onto arrival times:
// the transport's jitter drops out, a wrap of the 32-bit stamp is crossed,
// a switch clock set back starts afresh, and without a usable granularity
// the arrival time stands.
#include "mirror_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using standora::MirrorClock;

constexpr std::uint32_t k100us = 100'000;  // a unit, in ns

struct Frame {
  std::uint32_t stamp;  // in 100 µs
  std::int64_t arrivalUs;
  std::int64_t expectedUs;
};

TEST(MirrorClock, TheSwitchsTimesCarriedByTheLeastDelayedFrame) {
  // Stamps 1 s apart; the transport took 2 ms, then 9, 2.5, 2 again.
  const std::vector<Frame> frames = {
      {10'000, 5'002'000, 5'002'000},   // the first: as it came
      {20'000, 6'009'000, 6'002'000},   // 7 ms late: taken back
      {30'000, 7'002'500, 7'002'000},
      {40'000, 8'001'000, 8'001'000},   // quicker: the new least delay
      {50'000, 9'001'000, 9'001'000},
  };
  MirrorClock clock;
  for (const Frame& f : frames) {
    EXPECT_EQ(clock.At("eth0+erspan:192.0.2.7:5", f.stamp, k100us,
                       f.arrivalUs),
              f.expectedUs)
        << f.stamp;
  }
}

TEST(MirrorClock, WrapsSessionsAndSteps) {
  MirrorClock clock;
  // Across the 32-bit wrap: 0xFFFFFFF0 then 0x10 is 32 units later.
  clock.At("a", 0xFFFFFFF0u, k100us, 1'000'000);
  EXPECT_EQ(clock.At("a", 0x10u, k100us, 1'009'000), 1'003'200);
  // Another session has its own mapping.
  EXPECT_EQ(clock.At("b", 5, k100us, 2'000'000), 2'000'000);
  // The switch's clock set back by an hour: afresh, at the arrival.
  EXPECT_EQ(clock.At("a", 0x10u - 36'000'000u, k100us, 1'010'000), 1'010'000);
  EXPECT_EQ(clock.At("a", 0x10u - 35'999'990u, k100us, 1'011'500), 1'011'000);
  // No usable granularity: the arrival time.
  EXPECT_EQ(clock.At("a", 7, 0, 1'234'567), 1'234'567);
}

TEST(MirrorClock, NeverLaterThanArrivalOverWindows) {
  MirrorClock clock;
  // Three minutes of a stamp a second, the delay alternating 1 and 4 ms,
  // the switch's clock drifting 50 ppm slow.
  for (int i = 0; i < 180; ++i) {
    const std::int64_t sent = 1'000'000LL * i;
    const std::int64_t arrival = sent + (i % 2 ? 4'000 : 1'000);
    const auto stamp = static_cast<std::uint32_t>(
        (sent - sent / 20'000) / 100);  // 50 ppm slow, in 100 µs
    const std::int64_t at = clock.At("s", stamp, k100us, arrival);
    EXPECT_LE(at, arrival) << i;
    // Within the drift of two windows and a unit of the delay's least.
    EXPECT_GE(at, arrival - 4'000 - 6'100) << i;
  }
}

}  // namespace
