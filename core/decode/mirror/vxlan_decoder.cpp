#include "vxlan_decoder.h"

#include "wire_reader.h"

namespace standora {
namespace {

constexpr std::size_t kHeaderLength = 8;
constexpr std::uint8_t kValidVni = 0x08;  // the I flag

}  // namespace

FrameDrop DecodeVxlan(const std::uint8_t* p, std::size_t n, MirrorFrame& out) {
  out = MirrorFrame();
  out.kind = MirrorKind::Vxlan;
  const wire::Reader r(p, n);
  if (!r.Has(0, kHeaderLength)) return FrameDrop::Truncated;
  if ((r.U8(0) & kValidVni) == 0) return FrameDrop::VxlanFlags;
  out.hasSession = true;
  out.session = r.U32(4) >> 8;
  out.frame = r.At(kHeaderLength);
  out.length = n - kHeaderLength;
  return FrameDrop::None;
}

}  // namespace standora
