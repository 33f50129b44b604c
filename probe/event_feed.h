// Writes the group model's events to an output as they appear: each event
// once, in order, however many a change brought.
#pragma once

#include <cstdint>
#include <functional>

#include "group_model.h"
#include "output_sink.h"

namespace probe {

class EventFeed {
 public:
  // `epochOf` turns the model's time (microseconds) into milliseconds since the epoch.
  EventFeed(const standora::GroupModel& model, OutputSink& out,
            std::function<std::int64_t(std::int64_t)> epochOf);

  // Writes the events that appeared since the last call.
  void Flush();
  // Events that fell off the model's bound before they were written.
  std::uint64_t lost() const { return lost_; }

 private:
  const standora::GroupModel& model_;
  OutputSink& out_;
  std::function<std::int64_t(std::int64_t)> epochOf_;
  std::uint64_t next_ = 0;
  std::uint64_t lost_ = 0;
};

}  // namespace probe
