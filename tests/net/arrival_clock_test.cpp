// Datagrams on the model's clock by when the system received them.
#include "arrival_clock.h"

#include <gtest/gtest.h>

namespace {

using standora::ArrivalClock;

struct ArrivalCase {
  const char* name;
  std::int64_t arrivalUs;  // the system's stamp (wall clock), 0: none
  std::int64_t expectUs;   // on the model's clock
};

// The read happens at 5,000,000 on the model's clock and 1,700,000,000,000
// on the wall clock.
constexpr std::int64_t kClock = 5'000'000;
constexpr std::int64_t kWall = 1'700'000'000'000;

class ArrivalTimes : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(ArrivalTimes, AreTheReadLessTheDatagramsAge) {
  ArrivalClock clock;
  clock.Read(kClock, kWall);
  EXPECT_EQ(clock.At(GetParam().arrivalUs), GetParam().expectUs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArrivalTimes,
    ::testing::Values(
        ArrivalCase{"NotStamped", 0, kClock},
        ArrivalCase{"CameFourPointSixMsBefore", kWall - 4'600, kClock - 4'600},
        // The wall clock was stepped back since: it came now, not later.
        ArrivalCase{"StampAfterTheRead", kWall + 60'000'000, kClock},
        // Stepped forward: no further back than two seconds.
        ArrivalCase{"StampHoursOld", kWall - 3'600'000'000LL,
                    kClock - ArrivalClock::kMostAgeUs}),
    [](const ::testing::TestParamInfo<ArrivalCase>& i) { return i.param.name; });

TEST(ArrivalClock, ABatchKeepsItsDatagramsApartAndInOrder) {
  ArrivalClock clock;
  clock.Read(kClock, kWall);
  EXPECT_EQ(clock.At(kWall - 30'000), kClock - 30'000);
  EXPECT_EQ(clock.At(kWall - 25'400), kClock - 25'400);  // 4.6 ms later
  // Out of order stamps do not go back in time.
  EXPECT_EQ(clock.At(kWall - 28'000), kClock - 25'400);
  // Nor does one that came before a tick the model was handed since.
  clock.Handed(kClock - 1'000);
  EXPECT_EQ(clock.At(kWall - 1'500), kClock - 1'000);
  EXPECT_EQ(clock.At(kWall - 500), kClock - 500);
}

}  // namespace
