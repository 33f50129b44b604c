// What names one standby group: the interface it is heard on, the protocol
// version, the address family of its virtual IP and its number. Versions
// never share a group (version 1 and 2 are separate protocols on the wire
// even with the same number), nor do families (version 2 runs one group
// number per family), nor interfaces (each segment has its own groups).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "ip_address.h"

namespace standora {

struct GroupKey {
  std::string interface;     // the interface's name, e.g. "eth0"
  std::uint8_t version = 1;  // 1 or 2
  Family family = Family::Ipv4;
  std::uint16_t group = 0;
};

// A key that borrows its interface name, for lookups without copying it.
struct GroupKeyView {
  std::string_view interface;
  std::uint8_t version = 1;
  Family family = Family::Ipv4;
  std::uint16_t group = 0;

  GroupKeyView() = default;
  GroupKeyView(std::string_view i, std::uint8_t v, Family f, std::uint16_t g)
      : interface(i), version(v), family(f), group(g) {}
  GroupKeyView(const GroupKey& k)  // NOLINT: a view of the key, implicitly
      : interface(k.interface),
        version(k.version),
        family(k.family),
        group(k.group) {}
};

// Sorted by interface, version, family, group: the order users read.
inline bool operator<(const GroupKeyView& a, const GroupKeyView& b) {
  return std::tie(a.interface, a.version, a.family, a.group) <
         std::tie(b.interface, b.version, b.family, b.group);
}
inline bool operator==(const GroupKeyView& a, const GroupKeyView& b) {
  return a.interface == b.interface && a.version == b.version &&
         a.family == b.family && a.group == b.group;
}

}  // namespace standora
