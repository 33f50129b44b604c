// The probe's JSON API, as documents: the objects of its JSON Lines inside
// one object with a version that scripts can rely on.
//
//   /api/groups: {"version": 1, "next_stream_id": N, "time": ...,
//                 "probe": {"host": ..., "name": ... or null},
//                 "groups": [group objects], "default_routers": [...]}
//   /api/events: {"version": 1, "next_stream_id": N, "time": ...,
//                 "events": [event objects, oldest first, as many as the
//                 model holds]}
// next_stream_id: the live stream's lines before this id are in the
// document already.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "group_model.h"

namespace probe {

inline constexpr int kApiVersion = 1;

// Which probe this is: its machine's host name, and the name --name gave
// it (empty: none).
struct ProbeName {
  std::string host;
  std::string name;
};
// This machine's host name, and `name`.
ProbeName ThisProbe(const std::string& name);

// `epochOf` turns the model's time (µs) into milliseconds since the epoch;
// `nowUs` is the model's time now.
std::string GroupsDocument(
    const standora::GroupModel& model,
    const std::function<std::int64_t(std::int64_t)>& epochOf,
    std::int64_t nowUs, std::uint64_t streamNext,
    const ProbeName& probe = ProbeName());
std::string EventsDocument(
    const standora::GroupModel& model,
    const std::function<std::int64_t(std::int64_t)>& epochOf,
    std::int64_t nowUs, std::uint64_t streamNext);

}  // namespace probe
