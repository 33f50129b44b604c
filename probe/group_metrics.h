// The group model as Prometheus metrics, rendered as it stands at each
// scrape: a group or router that is gone simply leaves the exposition. The
// number of series is bounded by the model's bounds.
//
//   standora_hsrp_hellos_total, standora_hsrp_advertisements_total,
//   standora_hsrp_datagrams_rejected_total{reason},
//   standora_hsrp_events_total{event}, standora_hsrp_dropped_routers_total,
//   standora_hsrp_dropped_groups_total
//   standora_hsrp_group_routers{interface,version,family,group}
//   standora_hsrp_group_active_routers{...}, ..._standby_routers{...}
//   standora_hsrp_group_active_changes_total{...}
//   standora_hsrp_group_problem{...,problem}          1 raised, 0 not
//   standora_hsrp_router_state{...,router,identifier,state}  1 current
//   standora_hsrp_router_priority{...,router,identifier}
//   standora_hsrp_router_last_hello_timestamp_seconds{...,router,identifier}
// The identifier (version 2; empty for version 1) tells apart two routers
// behind one address.
#pragma once

#include <prometheus/collectable.h>

#include <functional>
#include <mutex>

#include "group_model.h"

namespace probe {

class GroupMetrics : public prometheus::Collectable {
 public:
  // `lock` guards `model`, which another thread changes; `epochOf` turns
  // the model's time (microseconds) into milliseconds since the epoch.
  GroupMetrics(const standora::GroupModel& model, std::mutex& lock,
               std::function<std::int64_t(std::int64_t)> epochOf);

  std::vector<prometheus::MetricFamily> Collect() const override;

 private:
  const standora::GroupModel& model_;
  std::mutex& lock_;
  std::function<std::int64_t(std::int64_t)> epochOf_;
};

}  // namespace probe
