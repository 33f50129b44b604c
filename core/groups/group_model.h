// Every standby group heard, kept from decoded hellos: one model for the
// desktop window and the headless probe. It has no clock of its own: each
// hello and each tick brings the time (microseconds of a monotonic clock,
// or a capture's time stamps), so the same input always gives the same
// events.
//
// The active router of a group is followed as the routers tell it. One
// that says active stays so while it does, even when another says so too
// (two actives are a problem, not a change), unless the other takes over
// by a coup. When it stops (a resign, a message in another state) or goes
// silent, the router that says active and was heard last takes its place:
// one change from the old router to the new one. Only when none has taken
// over within the old one's hold time after its resign (or a hello time
// after it was found silent) is the change to none told.
//
// Bounded whatever the network sends: at most `maxGroups` groups per
// interface, version and family, `maxRouters` routers a group (the stalest
// dropped, and counted), `maxAllGroups` groups and `maxAllRouters` routers
// in all (however many interfaces a host sits on) and the last `maxEvents`
// events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "default_routers.h"
#include "group_event.h"
#include "hello_record.h"
#include "hsrp_decoder.h"
#include "link_frame.h"
#include "standby_group.h"

namespace standora {

struct GroupLimits {
  std::size_t maxGroups = 4096;  // per interface, version and family
  std::size_t maxRouters = 16;   // per group
  // In all: a flood on many interfaces stays within about 40 MB.
  std::size_t maxAllGroups = 32768;
  std::size_t maxAllRouters = 65536;
  std::size_t maxEvents = 1000;
};

class GroupModel {
 public:
  explicit GroupModel(GroupLimits limits = {});
  GroupModel(const GroupModel&) = delete;
  GroupModel& operator=(const GroupModel&) = delete;

  // One hello from `source`, heard on `interface` at `nowUs`; `mac`, the
  // frame's source MAC where the link layer told it.
  void Heard(std::string_view interface, const IpAddress& source,
             const HelloRecord& hello, std::int64_t nowUs,
             const Identifier* mac = nullptr);
  // Every hello of a decoded datagram; a malformed one is counted.
  void HeardPacket(std::string_view interface, const IpAddress& source,
                   const DecodedPacket& packet, std::int64_t nowUs,
                   const Identifier* mac = nullptr);
  // An ARP or Neighbor Discovery frame heard on `interface`: a claim of an
  // address (answered_by, announcements, conflicts of the groups with that
  // virtual address), a Router Advertisement (the interface's default
  // routers), or a malformed frame (counted). Any such frame tells that
  // announcements of its family can be heard there.
  void HeardLinkFrame(std::string_view interface, const LinkFrame& frame,
                      std::int64_t nowUs);
  // A baseline lists `interface`'s IPv6 default routers: any other one
  // heard there raises unexpected-router.
  void ExpectDefaultRouters(std::string_view interface,
                            std::vector<IpAddress> sources);
  // Announcements of `family` can be heard on `interface` (listening with
  // the privilege to), whether or not any came yet.
  void NoteHostFramesHeard(std::string_view interface, Family family);
  // The link layer told the source MAC of a group message from `source`
  // on `interface` (listening, the hellos come through sockets that do
  // not): its routers take it. Cheap when nothing changed.
  void NoteSourceMac(std::string_view interface, const IpAddress& source,
                     const Identifier& mac);
  // Drops routers silent past their hold time and raises or clears the
  // problems that come with time. Call it about once a second.
  void Tick(std::int64_t nowUs);
  // Sets what the group with `key` should be (added if new, within the
  // bound); its problems then say where it differs. False when the bound
  // leaves no room for it.
  bool Expect(const GroupKey& key, Expectation expectation,
              std::int64_t nowUs);
  // An interface appeared or went away (the probe follows interfaces).
  void NoteInterface(std::string_view interface, bool up, std::int64_t nowUs);
  // Forgets every group and event; counters stay.
  void Clear();

  // Groups in key order: interface, version, family, group.
  std::size_t GroupCount() const { return groups_.size(); }
  const StandbyGroup& GroupAt(std::size_t row) const { return *groups_[row]; }
  // The row of the group with `key`, or -1.
  long RowOf(const GroupKeyView& key) const;

  // Every interface's default routers (IPv6), by interface and source.
  const std::vector<DefaultRouter>& defaultRouters() const {
    return defaultRouters_.routers();
  }

  // The newest events, oldest first.
  const std::deque<Event>& events() const { return events_; }
  // The sequence number the next event will get.
  std::uint64_t nextSequence() const { return nextSequence_; }

  // Grows with every change a view could show, but for when routers were
  // last heard (a view ages that by itself).
  std::uint64_t revision() const { return revision_; }
  // Grows when a group is added or all are forgotten.
  std::uint64_t layoutRevision() const { return layoutRevision_; }
  // Grows when all are forgotten (Clear): groups held before are gone.
  std::uint64_t generation() const { return generation_; }

  // Counters since the model began, per protocol and in all. A VRRP or
  // CARP advertisement counts as a hello; advertisements() are HSRP's
  // interface state messages. Events of interfaces count under HSRP.
  std::uint64_t hellos(Protocol p) const { return Of(hellos_, p); }
  std::uint64_t hellos() const { return All(hellos_); }
  std::uint64_t advertisements() const { return advertisements_; }
  std::uint64_t malformed(Protocol p, Malformed reason) const {
    return malformed_[static_cast<int>(p)][static_cast<int>(reason)];
  }
  std::uint64_t malformed(Malformed reason) const {
    std::uint64_t n = 0;
    for (const auto& perReason : malformed_) {
      n += perReason[static_cast<int>(reason)];
    }
    return n;
  }
  std::uint64_t droppedRouters(Protocol p) const {
    return Of(droppedRouters_, p);
  }
  std::uint64_t droppedRouters() const { return All(droppedRouters_); }
  std::uint64_t eventsOfKind(Protocol p, EventKind kind) const {
    return eventCounts_[static_cast<int>(p)][static_cast<int>(kind)];
  }
  std::uint64_t eventsOfKind(EventKind kind) const {
    std::uint64_t n = 0;
    for (const auto& perKind : eventCounts_) {
      n += perKind[static_cast<int>(kind)];
    }
    return n;
  }
  std::uint64_t droppedGroups(Protocol p) const {
    return Of(droppedGroups_, p);
  }
  std::uint64_t droppedGroups() const { return All(droppedGroups_); }
  // ARP and Neighbor Discovery frames: claims and advertisements heard, and
  // those rejected by reason.
  std::uint64_t hostFrames() const { return hostFrames_; }
  // ARP (IPv4) and Neighbor Discovery (IPv6) frames rejected by reason.
  std::uint64_t malformedHostFrames(Family family, Malformed reason) const {
    return malformedHost_[static_cast<int>(family)][static_cast<int>(reason)];
  }
  std::uint64_t malformedHostFrames(Malformed reason) const {
    return malformedHostFrames(Family::Ipv4, reason) +
           malformedHostFrames(Family::Ipv6, reason);
  }

 private:
  using VipKey = std::pair<std::string, IpAddress>;

  using Groups = std::vector<std::unique_ptr<StandbyGroup>>;

  // Where the group with `key` is or would go, in key order.
  Groups::const_iterator LowerBound(const GroupKeyView& key) const;
  StandbyGroup* FindOrAdd(const GroupKeyView& key);
  // Drops routers silent at `nowUs`.
  void ExpireRouters(StandbyGroup& g, std::int64_t nowUs);
  // The router `id` as `hello` says, added if new (within the bound).
  // nullptr when no group has room for a new router and this one has none
  // to give up (counted as dropped).
  Router* UpdateRouter(StandbyGroup& g, const RouterId& id,
                       const HelloRecord& hello, std::int64_t nowUs);
  // The router `id`, added if new (`added`) within the bound: the stalest
  // of the group gives its place up when the group or the model is full.
  // nullptr when there is no room and no router of this group to drop.
  Router* FindOrAddRouter(StandbyGroup& g, const RouterId& id,
                          std::int64_t nowUs, bool& added);
  // GLBP: a message of forwarders alone from `id` (see HelloRecord): the
  // forwarders it names are its reports now, its others as they were, and
  // its gateway's state is left as its last hello said.
  Router* UpdateForwarderReports(StandbyGroup& g, const RouterId& id,
                                 const HelloRecord& hello, std::int64_t nowUs);
  // Follows the active router after a change; `heard` is the router whose
  // message was just heard, if any.
  void FollowActive(StandbyGroup& g, const Router* heard, std::int64_t nowUs);
  // The group's active router becomes `next`: one change event from the
  // router that was active before (or none) to it.
  // `taken`: how, when the caller knows (a coup, a preemption).
  void ChangeActive(StandbyGroup& g, const Router& next, std::int64_t nowUs,
                    How taken);
  // None took over from the router that stopped: the change to none.
  void TellNoActive(StandbyGroup& g, std::int64_t nowUs);
  // The forwarders `r` reports become `reports`, each keeping since when
  // `r` has reported it as active.
  static void UpdateForwarders(Router& r,
                               const std::vector<ForwarderReport>& reports,
                               std::int64_t nowUs);
  // Follows each forwarder's router (see Forwarder); a forwarder no router
  // reports any more is forgotten (one that had a router, ten minutes
  // after it lost it). Called for a group that has forwarders or whose router just
  // reported some; `announcer`, the router whose message of forwarders
  // alone was just heard, takes those it reports as active at once.
  void FollowForwarders(StandbyGroup& g, std::int64_t nowUs,
                        const Router* announcer);
  // One forwarder's router: kept, lost, or taken by another (a move).
  void FollowForwarder(StandbyGroup& g, Forwarder& f, std::int64_t nowUs,
                       const Router* announcer);
  void FollowVirtualIp(StandbyGroup& g, std::int64_t nowUs);
  // The address index follows a group's virtual addresses: `g`'s were
  // `before` (its first and the others) and are now what it holds.
  void Reindex(StandbyGroup& g, const std::vector<IpAddress>& before);
  // A claim of an address for a MAC, for each group with that address.
  void HeardClaim(std::string_view interface, const AddressClaim& claim,
                  std::int64_t nowUs);
  // A change of `g`'s active router, for its announcement: `start` the new
  // router's first message in state active.
  void AwaitAnnouncement(StandbyGroup& g, std::int64_t start);
  // Claims by MACs not the group's, judged once kClaimJudgedAfterUs has
  // passed.
  void JudgeClaims(StandbyGroup& g, std::int64_t nowUs);
  void HeardRouterAdvert(std::string_view interface, const RouterAdvert& ra,
                         std::int64_t nowUs);
  // Default routers appeared or gone, and each one's group and whether it
  // bypasses its interface's groups (ra-bypasses-group).
  void FollowDefaultRouters(std::int64_t nowUs);
  void TellDefaultRouter(const DefaultRouterTable::Change& c,
                         std::int64_t nowUs);
  // An interface's problem with default router `r` raised or cleared.
  void TellInterfaceProblem(const DefaultRouter& r, Problem problem,
                            bool raised, std::string detail,
                            std::int64_t nowUs);
  // A group with an IPv6 virtual address and a router is heard on
  // `interface`.
  bool HasIpv6Group(std::string_view interface) const;
  // Announcements of `family` can be heard on `interface`.
  bool HostFramesHeard(std::string_view interface, Family family) const;
  // The groups of `interface` with `address` as a virtual address, or
  // nullptr.
  const std::vector<StandbyGroup*>* AddressGroups(
      std::string_view interface, const IpAddress& address) const;
  void Assess(StandbyGroup& g, std::int64_t nowUs);
  Event& AddEvent(EventKind kind, const GroupKey& key, std::int64_t nowUs);

  GroupLimits limits_;
  // Sorted by key; the groups themselves never move.
  Groups groups_;
  // Groups by interface and each of their virtual addresses, every
  // protocol: where an address claim goes.
  struct AddressKey {
    std::string_view interface;  // the group's own key holds the name
    IpAddress address;
    bool operator<(const AddressKey& o) const {
      return interface != o.interface ? interface < o.interface
                                      : address < o.address;
    }
  };
  std::map<AddressKey, std::vector<StandbyGroup*>> byAddress_;
  // Interfaces where ARP (IPv4) or Neighbor Discovery (IPv6) frames can be
  // heard (a trunk's VLANs make thousands), looked up by name without a
  // copy.
  struct HeardLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return a.second != b.second
                 ? a.second < b.second
                 : std::string_view(a.first) < std::string_view(b.first);
    }
  };
  std::set<std::pair<std::string, Family>, HeardLess> hostFramesHeard_;
  // The source MACs the link layer told, by interface and address, for
  // routers heard after (at most as many as routers in all).
  struct SourceKey {
    std::string interface;
    IpAddress source;
  };
  struct SourceLess {
    using is_transparent = void;
    static std::pair<std::string_view, const IpAddress&> View(
        const SourceKey& k) {
      return {k.interface, k.source};
    }
    static std::pair<std::string_view, const IpAddress&> View(
        const std::pair<std::string_view, const IpAddress&>& k) {
      return k;
    }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      const auto x = View(a);
      const auto y = View(b);
      return x.first != y.first ? x.first < y.first : x.second < y.second;
    }
  };
  std::map<SourceKey, Identifier, SourceLess> sourceMacs_;
  DefaultRouterTable defaultRouters_;
  // Each interface's expected default routers, from a baseline.
  std::vector<std::pair<std::string, std::vector<IpAddress>>> expectedRouters_;
  std::vector<DefaultRouterTable::Change> routerChanges_;  // kept for room
  std::uint64_t hostFrames_ = 0;
  std::uint64_t malformedHost_[2][kMalformedKinds] = {};
  StandbyGroup* lastGroup_ = nullptr;  // where the last hello went
  // Groups by interface and virtual IP, for the version mix.
  std::map<VipKey, std::vector<StandbyGroup*>> byVip_;
  // Groups per interface, version and family, for the bound.
  std::map<std::tuple<std::string, Protocol, std::uint8_t, Family>,
           std::size_t>
      groupCounts_;

  std::deque<Event> events_;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t layoutRevision_ = 0;
  std::uint64_t generation_ = 0;
  using PerProtocol = std::array<std::uint64_t, kProtocols>;
  static std::uint64_t Of(const PerProtocol& counts, Protocol p) {
    return counts[static_cast<int>(p)];
  }
  static std::uint64_t All(const PerProtocol& counts) {
    std::uint64_t n = 0;
    for (std::uint64_t c : counts) n += c;
    return n;
  }

  PerProtocol hellos_{};
  std::uint64_t advertisements_ = 0;
  std::uint64_t malformed_[kProtocols][kMalformedKinds] = {};
  PerProtocol droppedRouters_{};
  std::size_t routerCount_ = 0;  // in all groups
  PerProtocol droppedGroups_{};
  std::uint64_t eventCounts_[kProtocols][kEventKinds] = {};
};

}  // namespace standora
