// Which problems a standby group has at a moment, from its routers' latest
// hellos. Conditions that a healthy group passes through for a moment (two
// actives during a coup, no active while routers elect one) become problems
// only after they have lasted: the group keeps since when each has held.
#pragma once

#include <cstdint>
#include <string_view>

#include "standby_group.h"

namespace standora {

// Flapping: this many changes of the active router within this window.
inline constexpr std::int64_t kFlapWindowUs = 10 * 60 * 1'000'000LL;
// Hello loss: this many hellos missed by one router within the window.
inline constexpr std::uint64_t kHelloLossCount = 3;
inline constexpr std::int64_t kHelloLossWindowUs = 10 * 60 * 1'000'000LL;
// An expected group without a live router for longer is a problem.
inline constexpr std::int64_t kExpectedSilenceUs = 30 * 1'000'000LL;

// The protocol's default text authentication.
inline constexpr std::string_view kDefaultAuthText = "cisco";

// The group's problems at `nowUs` (the model's clock, microseconds). Updates the group's since-times and
// problem details; leaves `problems` for the caller, which tells what was
// raised and cleared.
ProblemSet AssessGroup(StandbyGroup& group, std::int64_t nowUs);

}  // namespace standora
