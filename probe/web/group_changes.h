// The groups that changed since the last look, written as group lines: the
// web page's stream keeps each group's row as it stands. At most one look
// every `intervalUs` of the model's clock, so that a flood of changes
// costs the receive path a bounded share; a group that changed many times
// in between is written once.
#pragma once

#include <cstdint>
#include <functional>

#include "group_model.h"
#include "output_sink.h"

namespace probe {

class GroupChanges {
 public:
  GroupChanges(OutputSink& out,
               std::function<std::int64_t(std::int64_t)> epochOf,
               std::int64_t intervalUs = 250'000)
      : out_(out), epochOf_(std::move(epochOf)), intervalUs_(intervalUs) {}

  // Writes the groups of `model` changed since the last call, unless the
  // last call that wrote was less than the interval before `nowUs`.
  void Flush(const standora::GroupModel& model, std::int64_t nowUs);

 private:
  OutputSink& out_;
  std::function<std::int64_t(std::int64_t)> epochOf_;
  const std::int64_t intervalUs_;
  std::uint64_t seen_ = 0;       // the model's revision last written
  std::uint64_t generation_ = 0;
  std::int64_t lastUs_ = 0;
  bool wrote_ = false;
};

}  // namespace probe
