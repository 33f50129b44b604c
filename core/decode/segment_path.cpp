#include "segment_path.h"

namespace standora {

const char* MirrorName(MirrorKind kind) {
  switch (kind) {
    case MirrorKind::None:
      return "";
    case MirrorKind::Erspan:
      return "erspan";
    case MirrorKind::Gre:
      return "gre";
    case MirrorKind::Vxlan:
      return "vxlan";
    case MirrorKind::Tzsp:
      return "tzsp";
  }
  return "";
}

const char* FrameDropName(FrameDrop reason) {
  switch (reason) {
    case FrameDrop::None:
      return "";
    case FrameDrop::Truncated:
      return "truncated";
    case FrameDrop::ErspanVersion:
      return "erspan-version";
    case FrameDrop::ErspanFrameType:
      return "erspan-frame-type";
    case FrameDrop::GreProtocol:
      return "gre-protocol";
    case FrameDrop::VxlanFlags:
      return "vxlan-flags";
    case FrameDrop::TzspVersion:
      return "tzsp-version";
    case FrameDrop::TzspEncapsulation:
      return "tzsp-encapsulation";
    case FrameDrop::Nested:
      return "nested";
    case FrameDrop::VlanTags:
      return "vlan-tags";
    case FrameDrop::SegmentsFull:
      return "segments-full";
  }
  return "";
}

void SegmentName(std::string_view interface, const SegmentPath& path,
                 std::string& out) {
  out.assign(interface);
  if (path.mirror != MirrorKind::None) {
    out += '+';
    out += MirrorName(path.mirror);
    out += ':';
    const bool v6 = path.mirrorSource.family == Family::Ipv6;
    if (v6) out += '[';
    AppendText(out, path.mirrorSource);
    if (v6) out += ']';
    if (path.hasSession) {
      out += ':';
      out += std::to_string(path.session);
    }
  }
  for (std::size_t i = 0; i < path.tagCount; ++i) {
    out += ".vlan";
    out += std::to_string(path.tags[i]);
  }
}

}  // namespace standora
