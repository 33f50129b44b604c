// Where a frame was heard, beyond the interface it came in on: the VLAN
// tags it carries (802.1Q and 802.1ad, outer to inner) and, for a frame a
// switch mirrored to this probe, the mirror session that brought it. Two
// frames of different paths are of different segments: their groups are
// never one. A path's name, after its interface's, is what every output
// calls the segment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ip_address.h"

namespace standora {

// More tags than this on one frame are not followed (the frame is dropped
// as `vlan-tags`): no network stacks that many.
inline constexpr std::size_t kMostVlanTags = 8;

enum class MirrorKind : std::uint8_t {
  None,    // heard on the interface itself
  Erspan,  // ERSPAN type I, II or III over GRE
  Gre,     // Ethernet over GRE (transparent Ethernet bridging, 0x6558)
  Vxlan,
  Tzsp,
};
inline constexpr int kMirrorKinds = 5;
// "", "erspan", "gre", "vxlan", "tzsp".
const char* MirrorName(MirrorKind kind);

struct SegmentPath {
  MirrorKind mirror = MirrorKind::None;
  IpAddress mirrorSource;  // the outer IP header's source
  bool hasSession = false;
  std::uint32_t session = 0;  // ERSPAN's session id, VXLAN's VNI
  std::uint8_t tagCount = 0;
  std::array<std::uint16_t, kMostVlanTags> tags{};  // VLAN ids, outer first

  bool plain() const { return mirror == MirrorKind::None && tagCount == 0; }
};

// Why a frame was dropped before anything in it was read: its mirror or
// tag headers. Counted by reason.
enum class FrameDrop : std::uint8_t {
  None,
  Truncated,          // a mirror header runs past the frame
  ErspanVersion,      // an ERSPAN header of another version
  ErspanFrameType,    // ERSPAN type III carrying other than Ethernet
  GreProtocol,        // GRE of a version or protocol that is no mirror
  VxlanFlags,         // VXLAN without its I flag
  TzspVersion,        // TZSP of another version
  TzspEncapsulation,  // TZSP carrying other than Ethernet
  Nested,             // a mirror inside a mirror
  VlanTags,           // more than kMostVlanTags tags
  SegmentsFull,       // a new segment past the bound of segments
};
inline constexpr int kFrameDrops = 11;
// "truncated", "erspan-version", ...; "" for None.
const char* FrameDropName(FrameDrop reason);

// `interface` followed by the path: "eth1.vlan100.vlan10",
// "eth0+erspan:192.0.2.7:100.vlan10", "eth0+vxlan:[2001:db8::7]:5001".
// A plain path's name is the interface's. `out` is replaced.
void SegmentName(std::string_view interface, const SegmentPath& path,
                 std::string& out);

}  // namespace standora
