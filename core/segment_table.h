// The segments frames are heard on, by name (see SegmentPath), and the
// frames dropped before they reached one. A frame of an interface itself
// is of the interface's segment, which needs no entry; each tagged or
// mirrored path gets one, up to a bound: a flood of mirrored frames from
// ever new sessions or VLANs then costs nothing more (their frames are
// dropped as `segments-full`, counted).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "segment_path.h"

namespace standora {

class SegmentTable {
 public:
  static constexpr std::size_t kMostSegments = 8192;

  explicit SegmentTable(std::size_t most = kMostSegments) : most_(most) {}

  // The name of the segment `path` leads to from `interface`, valid while
  // the table lives; empty when it would be a new one and there is no room
  // (the frame counted as dropped).
  std::string_view Name(std::string_view interface, const SegmentPath& path);

  void CountDrop(FrameDrop reason) {
    ++drops_[static_cast<std::size_t>(reason)];
  }
  std::uint64_t drops(FrameDrop reason) const {
    return drops_[static_cast<std::size_t>(reason)];
  }
  std::uint64_t drops() const;
  // Frames taken from each kind of mirror.
  std::uint64_t mirrored(MirrorKind kind) const {
    return mirrored_[static_cast<std::size_t>(kind)];
  }
  // Segments named beyond their interfaces.
  std::size_t size() const { return names_.size(); }

 private:
  std::size_t most_;
  std::set<std::string, std::less<>> names_;
  std::string scratch_;  // kept for its room
  // The last path named, and its name: frames of one session or VLAN come
  // in runs, and a name is then not built again.
  std::string lastInterface_;
  SegmentPath lastPath_;
  std::string_view lastName_;
  std::array<std::uint64_t, kFrameDrops> drops_{};
  std::array<std::uint64_t, kMirrorKinds> mirrored_{};
};

}  // namespace standora
