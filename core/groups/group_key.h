// What names one standby group: the interface it is heard on, the
// protocol (HSRP, VRRP, CARP), its version, the address family of its
// virtual IP and its number. Protocols never share a group, nor do versions
// (HSRP version 1 and 2 are separate protocols on the wire even with the
// same number; VRRP version 2 and 3 on one VRID are a transition, told as a
// problem), nor families (a group number is used once per family), nor
// interfaces (each segment has its own groups).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "hello_record.h"
#include "ip_address.h"

namespace standora {

struct GroupKey {
  std::string interface;     // the interface's name, e.g. "eth0"
  std::uint8_t version = 1;  // HSRP 1 or 2; VRRP 2 or 3; CARP 2
  Family family = Family::Ipv4;
  std::uint16_t group = 0;  // the group, VRID or virtual host id
  Protocol protocol = Protocol::Hsrp;
};

// A key that borrows its interface name, for lookups without copying it.
struct GroupKeyView {
  std::string_view interface;
  std::uint8_t version = 1;
  Family family = Family::Ipv4;
  std::uint16_t group = 0;
  Protocol protocol = Protocol::Hsrp;

  GroupKeyView() = default;
  GroupKeyView(std::string_view i, std::uint8_t v, Family f, std::uint16_t g,
               Protocol p = Protocol::Hsrp)
      : interface(i), version(v), family(f), group(g), protocol(p) {}
  GroupKeyView(const GroupKey& k)  // NOLINT: a view of the key, implicitly
      : interface(k.interface),
        version(k.version),
        family(k.family),
        group(k.group),
        protocol(k.protocol) {}
};

// Sorted by interface, protocol, version, family, group: the order users
// read.
inline bool operator<(const GroupKeyView& a, const GroupKeyView& b) {
  return std::tie(a.interface, a.protocol, a.version, a.family, a.group) <
         std::tie(b.interface, b.protocol, b.version, b.family, b.group);
}
inline bool operator==(const GroupKeyView& a, const GroupKeyView& b) {
  return a.interface == b.interface && a.protocol == b.protocol &&
         a.version == b.version && a.family == b.family && a.group == b.group;
}

}  // namespace standora
