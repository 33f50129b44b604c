#include "segment_table.h"

namespace standora {

std::string_view SegmentTable::Name(std::string_view interface,
                                    const SegmentPath& path) {
  ++mirrored_[static_cast<std::size_t>(path.mirror)];
  if (path.plain()) return interface;
  SegmentName(interface, path, scratch_);
  auto found = names_.find(scratch_);
  if (found != names_.end()) return *found;
  if (names_.size() >= most_) {
    CountDrop(FrameDrop::SegmentsFull);
    return {};
  }
  return *names_.insert(scratch_).first;
}

std::uint64_t SegmentTable::drops() const {
  std::uint64_t n = 0;
  for (std::uint64_t d : drops_) n += d;
  return n;
}

}  // namespace standora
