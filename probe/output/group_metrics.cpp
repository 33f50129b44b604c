#include "group_metrics.h"

#include <prometheus/metric_family.h>

#include <limits>

namespace probe {
namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

MetricFamily Family(const char* name, const char* help, MetricType type) {
  MetricFamily f;
  f.name = name;
  f.help = help;
  f.type = type;
  return f;
}

void Add(MetricFamily& f, std::vector<ClientMetric::Label> labels,
         double value) {
  ClientMetric m;
  m.label = std::move(labels);
  if (f.type == MetricType::Counter) {
    m.counter.value = value;
  } else {
    m.gauge.value = value;
  }
  f.metric.push_back(std::move(m));
}

// Counted by the group in milliseconds, told in seconds.
void AddGaps(MetricFamily& f, std::vector<ClientMetric::Label> labels,
             const standora::GapCounts& gaps) {
  ClientMetric m;
  m.label = std::move(labels);
  m.histogram.sample_count = gaps.count;
  m.histogram.sample_sum = gaps.sumMs / 1000.0;
  std::uint64_t within = 0;
  for (std::size_t i = 0; i < standora::kGapBoundsMs.size(); ++i) {
    within += gaps.within[i];
    ClientMetric::Bucket b;
    b.cumulative_count = within;
    b.upper_bound = standora::kGapBoundsMs[i] / 1000.0;
    m.histogram.bucket.push_back(b);
  }
  ClientMetric::Bucket all;
  all.cumulative_count = gaps.count;
  all.upper_bound = std::numeric_limits<double>::infinity();
  m.histogram.bucket.push_back(all);
  f.metric.push_back(std::move(m));
}

std::vector<ClientMetric::Label> GroupLabels(const standora::GroupKey& k) {
  return {{"interface", k.interface},
          {"protocol", standora::ProtocolName(k.protocol)},
          {"version", std::to_string(k.version)},
          {"family", standora::FamilyName(k.family)},
          {"group", std::to_string(k.group)}};
}

}  // namespace

GroupMetrics::GroupMetrics(const standora::GroupModel& model, std::mutex& lock,
                           std::function<std::int64_t(std::int64_t)> epochOf,
                           const standora::SegmentTable* segments)
    : model_(model),
      lock_(lock),
      epochOf_(std::move(epochOf)),
      segments_(segments) {}

std::vector<MetricFamily> GroupMetrics::Collect() const {
  std::lock_guard<std::mutex> hold(lock_);
  auto hellos = Family(
      "standora_hellos_total",
      "Group hellos heard (HSRP's hellos, coups and resigns; VRRP's and "
      "CARP's advertisements)",
      MetricType::Counter);
  auto adverts = Family(
      "standora_advertisements_total",
      "HSRP's interface state messages heard (they name no group)",
      MetricType::Counter);
  Add(adverts, {{"protocol", "hsrp"}},
      static_cast<double>(model_.advertisements()));
  auto malformed =
      Family("standora_datagrams_rejected_total",
             "Datagrams rejected for breaking their form, or for coming from "
             "off the segment",
             MetricType::Counter);
  auto events = Family("standora_events_total",
                       "Events, by kind (an interface's: no protocol)",
                       MetricType::Counter);
  auto droppedRouters =
      Family("standora_dropped_routers_total",
             "Routers dropped to keep a group within 16", MetricType::Counter);
  auto droppedGroups =
      Family("standora_dropped_groups_total",
             "Hellos of groups beyond the bound of an interface, protocol, "
             "version and family",
             MetricType::Counter);
  for (int p = 0; p < standora::kProtocols; ++p) {
    const auto protocol = static_cast<standora::Protocol>(p);
    const std::string name = standora::ProtocolName(protocol);
    Add(hellos, {{"protocol", name}},
        static_cast<double>(model_.hellos(protocol)));
    // The standby-group protocols' reasons; ARP's and ND's below.
    for (int i = 1; i < standora::kMalformedKinds; ++i) {
      const auto r = static_cast<standora::Malformed>(i);
      if (r >= standora::Malformed::BadHardware) break;
      Add(malformed, {{"protocol", name}, {"reason", standora::MalformedName(r)}},
          static_cast<double>(model_.malformed(protocol, r)));
    }
    for (int i = 0; i < standora::kEventKinds; ++i) {
      const auto k = static_cast<standora::EventKind>(i);
      if (standora::IsInterfaceEvent(k)) continue;
      Add(events, {{"protocol", name}, {"event", standora::EventName(k)}},
          static_cast<double>(model_.eventsOfKind(protocol, k)));
    }
    Add(droppedRouters, {{"protocol", name}},
        static_cast<double>(model_.droppedRouters(protocol)));
    Add(droppedGroups, {{"protocol", name}},
        static_cast<double>(model_.droppedGroups(protocol)));
  }
  for (const auto k : {standora::EventKind::InterfaceUp,
                       standora::EventKind::InterfaceDown,
                       standora::EventKind::DefaultRouterAppeared,
                       standora::EventKind::DefaultRouterGone}) {
    Add(events, {{"protocol", ""}, {"event", standora::EventName(k)}},
        static_cast<double>(model_.eventsOfKind(k)));
  }
  // ARP (IPv4) and Neighbor Discovery (IPv6) frames rejected.
  for (const auto family : {standora::Family::Ipv4, standora::Family::Ipv6}) {
    for (const auto r :
         {standora::Malformed::TooShort, standora::Malformed::BadHardware,
          standora::Malformed::HopLimit, standora::Malformed::BadChecksum,
          standora::Malformed::BadType, standora::Malformed::OptionLength,
          standora::Malformed::OptionOverrun}) {
      Add(malformed,
          {{"protocol", family == standora::Family::Ipv4 ? "arp" : "nd"},
           {"reason", standora::MalformedName(r)}},
          static_cast<double>(model_.malformedHostFrames(family, r)));
    }
  }

  auto routers = Family("standora_group_routers",
                        "Routers heard in the group", MetricType::Gauge);
  auto actives =
      Family("standora_group_active_routers",
             "Routers whose latest hello says active", MetricType::Gauge);
  auto standbys =
      Family("standora_group_standby_routers",
             "Routers whose latest hello says standby", MetricType::Gauge);
  auto changes =
      Family("standora_group_active_changes_total",
             "Changes of the group's active router", MetricType::Counter);
  auto gaps = Family("standora_failover_gap_seconds",
                     "How long a change of the active router left the group "
                     "without one, from the hellos' times (an overlap counts "
                     "as 0)",
                     MetricType::Histogram);
  auto lastFailover =
      Family("standora_group_last_failover_timestamp_seconds",
             "When the group's active router last changed after an earlier "
             "one, seconds since the epoch",
             MetricType::Gauge);
  auto problems =
      Family("standora_group_problem",
             "1 while the group has the problem, else 0", MetricType::Gauge);
  auto state =
      Family("standora_router_state",
             "1 for the router's state, 0 for the others", MetricType::Gauge);
  auto priority = Family("standora_router_priority",
                         "The router's priority", MetricType::Gauge);
  auto missed = Family("standora_router_hellos_missed_total",
                       "Hellos the router missed since it appeared",
                       MetricType::Counter);
  auto heard =
      Family("standora_router_last_hello_timestamp_seconds",
             "When the router's latest hello came, seconds since the epoch",
             MetricType::Gauge);
  auto announced = Family(
      "standora_announcement_delay_seconds",
      "How long after a change of the active router its first announcement "
      "(gratuitous ARP, unsolicited Neighbor Advertisement) came, from the "
      "new router's first message in state active",
      MetricType::Histogram);
  auto lifetime =
      Family("standora_default_router_lifetime_seconds",
             "The router lifetime an IPv6 default router advertises",
             MetricType::Gauge);
  auto interfaceProblem = Family(
      "standora_interface_problem",
      "1 while the interface has the problem with the router, else 0",
      MetricType::Gauge);
  for (const standora::DefaultRouter& r : model_.defaultRouters()) {
    std::vector<ClientMetric::Label> l = {
        {"interface", r.interface},
        {"router", standora::ToText(r.advert.source)},
        {"mac", r.advert.hasMac ? standora::IdentifierText(r.advert.mac) : ""}};
    auto withPreference = l;
    withPreference.push_back(
        {"preference", standora::PreferenceName(r.advert.preference)});
    Add(lifetime, std::move(withPreference), r.advert.lifetimeS);
    auto unexpected = l;
    l.push_back({"problem", "ra-bypasses-group"});
    Add(interfaceProblem, std::move(l), r.bypasses ? 1 : 0);
    unexpected.push_back({"problem", "unexpected-router"});
    Add(interfaceProblem, std::move(unexpected), r.unexpected ? 1 : 0);
  }
  auto forwarder =
      Family("standora_forwarder_active",
             "1 with the router that forwards for the forwarder (GLBP), 0 "
             "with router \"\" while none does",
             MetricType::Gauge);
  auto weight = Family("standora_forwarder_weight",
                       "The weight the forwarding router reports",
                       MetricType::Gauge);
  auto moves = Family("standora_forwarder_moves_total",
                      "Changes of the forwarder's router", MetricType::Counter);
  for (std::size_t i = 0; i < model_.GroupCount(); ++i) {
    const standora::StandbyGroup& g = model_.GroupAt(i);
    const auto labels = GroupLabels(g.key);
    for (const standora::Forwarder& f : g.forwarders) {
      auto l = labels;
      l.push_back({"forwarder", std::to_string(f.number)});
      Add(moves, l, static_cast<double>(f.moves));
      const standora::Router* owner = g.ForwarderOwner(f);
      if (owner != nullptr) {
        Add(weight, l, g.ForwarderFacts(f)->report.weight);
      }
      l.push_back({"router", owner != nullptr
                                 ? standora::ToText(owner->id.source)
                                 : std::string()});
      Add(forwarder, std::move(l), owner != nullptr ? 1 : 0);
    }
    Add(routers, labels, static_cast<double>(g.routers.size()));
    int active = 0, standby = 0;
    for (const standora::Router& r : g.routers) {
      active += r.ClaimsActive() ? 1 : 0;
      standby += r.state == standora::RouterState::Standby ? 1 : 0;
    }
    Add(actives, labels, active);
    Add(standbys, labels, standby);
    Add(changes, labels, static_cast<double>(g.activeChanges));
    AddGaps(gaps, labels, g.gaps);
    // Only where a change was announced or awaited: what hosts are told.
    if (g.announceDelays.count != 0 || g.hosts.awaiting) {
      AddGaps(announced, labels, g.announceDelays);
    }
    if (g.hasFailover) {
      Add(lastFailover, labels,
          static_cast<double>(epochOf_(g.failoverUs)) / 1000.0);
    }
    for (int p = 0; p < standora::kProblemKinds; ++p) {
      const auto problem = static_cast<standora::Problem>(p);
      // An interface's problem, not a group's.
      if (standora::IsInterfaceProblem(problem)) continue;
      auto l = labels;
      l.push_back({"problem", standora::ProblemName(problem)});
      Add(problems, std::move(l),
          (g.problems & standora::Bit(problem)) != 0 ? 1 : 0);
    }
    for (const standora::Router& r : g.routers) {
      auto l = labels;
      l.push_back({"router", standora::ToText(r.id.source)});
      l.push_back({"identifier", r.id.hasIdentifier
                                     ? standora::IdentifierText(r.id.identifier)
                                     : ""});
      if (!standora::OnlyMasterSpeaks(g.key.protocol)) {
        for (int s = 0; s <= static_cast<int>(standora::RouterState::Active);
             ++s) {
          const auto st = static_cast<standora::RouterState>(s);
          auto ls = l;
          ls.push_back({"state", standora::StateName(st)});
          Add(state, std::move(ls), r.state == st ? 1 : 0);
        }
      } else {
        // Heard, a VRRP or CARP router is the master, a backup since a
        // master of higher rank took over from it, or has resigned.
        const std::string role = standora::RoleName(
            g.key.protocol, r.state, r.lastOpcode);
        for (const char* name : {"master", "backup", "resigned"}) {
          auto ls = l;
          ls.push_back({"state", name});
          Add(state, std::move(ls), role == name ? 1 : 0);
        }
      }
      // A GLBP router heard only in forwarder reports sent no priority.
      if (r.sentHello) Add(priority, l, r.priority);
      Add(missed, l, static_cast<double>(r.hellosMissed));
      Add(heard, l, static_cast<double>(epochOf_(r.lastHeardUs)) / 1000.0);
    }
  }
  std::vector<MetricFamily> all = {
      hellos,    adverts,   malformed,    events,    droppedRouters,
      droppedGroups, routers, actives,    standbys,  changes,
      gaps,      lastFailover, problems,  state,     priority,
      missed,    heard,     forwarder,    weight,    moves,
      announced, lifetime,  interfaceProblem};
  if (segments_ != nullptr) {
    auto dropped = Family(
        "standora_frames_dropped_total",
        "Frames dropped for their VLAN tags or their mirror's headers, or "
        "for a new segment past the bound",
        MetricType::Counter);
    for (int i = 1; i < standora::kFrameDrops; ++i) {
      const auto reason = static_cast<standora::FrameDrop>(i);
      Add(dropped, {{"reason", standora::FrameDropName(reason)}},
          static_cast<double>(segments_->drops(reason)));
    }
    auto mirrored = Family("standora_mirrored_frames_total",
                           "Frames of remote mirrors read, by encapsulation",
                           MetricType::Counter);
    for (int i = 1; i < standora::kMirrorKinds; ++i) {
      const auto kind = static_cast<standora::MirrorKind>(i);
      Add(mirrored, {{"mirror", standora::MirrorName(kind)}},
          static_cast<double>(segments_->mirrored(kind)));
    }
    auto segments = Family(
        "standora_segments",
        "Segments heard beyond the interfaces (VLANs, mirror sessions)",
        MetricType::Gauge);
    Add(segments, {}, static_cast<double>(segments_->size()));
    all.push_back(std::move(dropped));
    all.push_back(std::move(mirrored));
    all.push_back(std::move(segments));
  }
  return all;
}

}  // namespace probe
