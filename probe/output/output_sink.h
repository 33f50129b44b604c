// Where the probe's lines go: what was heard and what happened, one line
// each, as people read them or as JSON Lines for scripts.
#pragma once

#include <cstdint>
#include <string_view>

#include <vector>

#include "default_routers.h"
#include "group_event.h"
#include "hello_record.h"
#include "link_frame.h"
#include "standby_group.h"

namespace probe {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // One hello heard from `source` on `interface` at `epochMs`.
  virtual void Hello(std::int64_t epochMs, std::string_view interface,
                     const standora::IpAddress& source,
                     const standora::HelloRecord& hello) = 0;
  // One event of the group model; its time as `epochMs`.
  virtual void Event(std::int64_t epochMs, const standora::Event& event) = 0;
  // A group as it stands at `epochMs`.
  virtual void Group(std::int64_t epochMs, const standora::StandbyGroup& group,
                     std::int64_t nowUs) = 0;
  // One Router Advertisement heard on `interface` at `epochMs`.
  virtual void RouterAdvert(std::int64_t epochMs, std::string_view interface,
                            const standora::RouterAdvert& advert) = 0;
  // Every interface's default routers as they stand at `epochMs` (`nowUs`
  // in the model's time), by interface.
  virtual void DefaultRouters(
      std::int64_t epochMs,
      const std::vector<standora::DefaultRouter>& routers,
      std::int64_t nowUs) = 0;
  // What was written goes out now (to a pipe, a journal).
  virtual void Flush() = 0;
};

}  // namespace probe
