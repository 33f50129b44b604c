#include "erspan_decoder.h"

#include "wire_reader.h"

namespace standora {
namespace {

constexpr std::size_t kTypeIILength = 8;
constexpr std::size_t kTypeIIILength = 12;
constexpr std::size_t kSubheaderLength = 8;

// Type III's granularity: what one unit of its time stamp is. 100 µs and
// 100 ns are units; IEEE 1588 needs the seconds of a subheader that
// platforms fill as they like, and the fourth is the switch's own choice:
// neither is a time this probe can read.
std::uint32_t UnitNs(std::uint8_t granularity) {
  switch (granularity) {
    case 0:
      return 100'000;
    case 1:
      return 100;
    default:
      return 0;
  }
}

}  // namespace

FrameDrop DecodeErspan(ErspanType type, const std::uint8_t* p, std::size_t n,
                       MirrorFrame& out) {
  const wire::Reader r(p, n);
  out.kind = MirrorKind::Erspan;
  const std::size_t header =
      type == ErspanType::II ? kTypeIILength : kTypeIIILength;
  if (!r.Has(0, header)) return FrameDrop::Truncated;
  const std::uint8_t version = r.U8(0) >> 4;
  if (version != (type == ErspanType::II ? 1 : 2)) {
    return FrameDrop::ErspanVersion;
  }
  out.hasSession = true;
  out.session = r.U16(2) & 0x03FF;
  std::size_t at = header;
  if (type == ErspanType::III) {
    const std::uint16_t word = r.U16(10);
    const std::uint8_t frameType = (word >> 10) & 0x1F;
    const std::uint8_t granularity = (word >> 1) & 0x03;
    const bool subheader = (word & 0x01) != 0;
    // Frame type 0 is Ethernet; 2 would be IP without its link layer.
    if (frameType != 0) return FrameDrop::ErspanFrameType;
    if (subheader) {
      at += kSubheaderLength;
      if (!r.Has(0, at)) return FrameDrop::Truncated;
    }
    out.timestampUnitNs = UnitNs(granularity);
    out.hasTimestamp = out.timestampUnitNs != 0;
    out.timestamp = r.U32(4);
  }
  out.frame = r.At(at);
  out.length = n - at;
  return FrameDrop::None;
}

}  // namespace standora
