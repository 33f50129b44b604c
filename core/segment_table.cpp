#include "segment_table.h"

#include <algorithm>

namespace standora {
namespace {

bool SamePath(const SegmentPath& a, const SegmentPath& b) {
  return a.mirror == b.mirror && a.tagCount == b.tagCount &&
         a.hasSession == b.hasSession && a.session == b.session &&
         a.mirrorSource == b.mirrorSource &&
         std::equal(a.tags.begin(), a.tags.begin() + a.tagCount,
                    b.tags.begin());
}

}  // namespace

std::string_view SegmentTable::Name(std::string_view interface,
                                    const SegmentPath& path) {
  ++mirrored_[static_cast<std::size_t>(path.mirror)];
  if (path.plain()) return interface;
  if (!lastName_.empty() && SamePath(path, lastPath_) &&
      interface == lastInterface_) {
    return lastName_;
  }
  SegmentName(interface, path, scratch_);
  auto found = names_.find(scratch_);
  if (found == names_.end()) {
    if (names_.size() >= most_) {
      CountDrop(FrameDrop::SegmentsFull);
      return {};
    }
    found = names_.insert(scratch_).first;
  }
  lastInterface_.assign(interface);
  lastPath_ = path;
  lastName_ = *found;
  return lastName_;
}

std::uint64_t SegmentTable::drops() const {
  std::uint64_t n = 0;
  for (std::uint64_t d : drops_) n += d;
  return n;
}

}  // namespace standora
