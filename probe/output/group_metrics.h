// The group model as Prometheus metrics, rendered as it stands at each
// scrape: a group or router that is gone simply leaves the exposition. The
// number of series is bounded by the model's bounds.
//
//   standora_hellos_total{protocol}, standora_advertisements_total{protocol},
//   standora_datagrams_rejected_total{protocol,reason},
//   standora_events_total{protocol,event} (an interface's: protocol ""),
//   standora_dropped_routers_total{protocol},
//   standora_dropped_groups_total{protocol}
//   standora_group_routers{interface,protocol,version,family,group}
//   standora_group_active_routers{...}, ..._standby_routers{...}
//   standora_group_active_changes_total{...}
//   standora_failover_gap_seconds{...} (a histogram)
//   standora_group_problem{...,problem}          1 raised, 0 not
//   standora_router_state{...,router,identifier,state}  1 current (VRRP
//     and CARP: master or resigned)
//   standora_router_priority{...,router,identifier}
//   standora_router_last_hello_timestamp_seconds{...,router,identifier}
//   standora_forwarder_active{...,forwarder,router} (GLBP) 1 the router
//     that forwards, or 0 with router "" while none does
//   standora_forwarder_weight{...,forwarder}, ..._moves_total{...,forwarder}
//   standora_frames_dropped_total{reason} (for their tags or mirror
//     headers), standora_mirrored_frames_total{mirror},
//   standora_segments (named beyond the interfaces)
// Every protocol in one family of series, told apart by `protocol` ("hsrp",
// "vrrp", "carp", "glbp"). The identifier (HSRP version 2; empty otherwise) tells
// apart two routers behind one address.
#pragma once

#include <prometheus/collectable.h>

#include <functional>
#include <mutex>

#include "group_model.h"
#include "segment_table.h"

namespace probe {

class GroupMetrics : public prometheus::Collectable {
 public:
  // `lock` guards `model`, which another thread changes; `epochOf` turns
  // the model's time (microseconds) into milliseconds since the epoch.
  // `segments`, where given, is read under `lock` too.
  GroupMetrics(const standora::GroupModel& model, std::mutex& lock,
               std::function<std::int64_t(std::int64_t)> epochOf,
               const standora::SegmentTable* segments = nullptr);

  std::vector<prometheus::MetricFamily> Collect() const override;

 private:
  const standora::GroupModel& model_;
  std::mutex& lock_;
  std::function<std::int64_t(std::int64_t)> epochOf_;
  const standora::SegmentTable* segments_;
};

}  // namespace probe
