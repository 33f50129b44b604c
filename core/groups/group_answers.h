// What the hosts of a segment were told about a standby group's virtual
// addresses: the MACs heard claiming each (ARP, Neighbor Advertisements),
// whether the change of its active router was announced, and claims by a
// MAC that is not the group's. Kept in the group; the model fills it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hello_record.h"
#include "ip_address.h"

namespace standora {

// How many MACs are kept per virtual address (the oldest dropped), and for
// how long one is kept after it was last heard.
inline constexpr std::size_t kMacsPerAddress = 8;
inline constexpr std::int64_t kAnswerMemoryUs = 10 * 60 * 1'000'000LL;
// An announcement this long before the new router's first message in state
// active is its own (routers often announce a moment before).
inline constexpr std::int64_t kAnnounceLeadUs = 100'000;
// A change of the active router not announced within this is a problem.
inline constexpr std::int64_t kAnnounceWithinUs = 3'000'000;
// A claim by a MAC that is not the group's is judged this long after it
// came, so that a router announcing just before its first message in state
// active is judged as the active router it then is.
inline constexpr std::int64_t kClaimJudgedAfterUs = 100'000;
inline constexpr std::size_t kMostSuspectClaims = 4;

struct AnsweringMac {
  Identifier mac{};
  std::int64_t lastUs = 0;
};

struct AddressAnswers {
  IpAddress address;
  std::vector<AnsweringMac> macs;  // newest first
};

struct ClaimSeen {
  std::int64_t timeUs = -1;  // -1: none
  IpAddress address;
  Identifier mac{};
};

struct GroupAnswers {
  std::vector<AddressAnswers> answers;  // by virtual address
  // A change of the active router waits for its announcement: since the
  // new router's first message in state active, and whether announcements
  // can be heard on the segment at all.
  bool awaiting = false;
  std::int64_t changeUs = -1;
  bool hearable = false;
  // The latest announcement not yet taken as a change's.
  ClaimSeen pending;
  // The last failover's announcement: how long after its change.
  bool hasAnnouncedMs = false;
  double announcedMs = 0;
  // Claims by MACs that are not the group's virtual MACs, to be judged.
  std::vector<ClaimSeen> suspects;
  // The latest claim judged to be another's, and what it was.
  std::int64_t lastConflictUs = -1;
  std::string conflict;

  // `mac` claimed `address` at `nowUs`: it goes first in that address's
  // list.
  void Record(const IpAddress& address, const Identifier& mac,
              std::int64_t nowUs);
  // Forgets the MACs not heard for kAnswerMemoryUs.
  void Age(std::int64_t nowUs);
  // Forgets the addresses that are no longer the group's (`isVirtual` says
  // which are).
  template <typename IsVirtual>
  void KeepOnly(IsVirtual isVirtual) {
    answers.erase(std::remove_if(answers.begin(), answers.end(),
                                 [&](const AddressAnswers& a) {
                                   return !isVirtual(a.address);
                                 }),
                  answers.end());
  }
  // The MACs heard for `address` in the last ten minutes, or nullptr.
  const AddressAnswers* Of(const IpAddress& address) const;
};

}  // namespace standora
