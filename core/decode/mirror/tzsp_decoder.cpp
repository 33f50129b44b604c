#include "tzsp_decoder.h"

#include "wire_reader.h"

namespace standora {
namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kReceived = 0;
constexpr std::uint8_t kTransmitted = 1;
constexpr std::uint16_t kEthernet = 1;
constexpr std::uint8_t kPadding = 0;  // one byte, no length
constexpr std::uint8_t kEnd = 1;      // one byte: the frame follows

}  // namespace

FrameDrop DecodeTzsp(const std::uint8_t* p, std::size_t n, MirrorFrame& out) {
  out = MirrorFrame();
  out.kind = MirrorKind::Tzsp;
  const wire::Reader r(p, n);
  if (!r.Has(0, 4)) return FrameDrop::Truncated;
  if (r.U8(0) != kVersion) return FrameDrop::TzspVersion;
  const std::uint8_t type = r.U8(1);
  if (type != kReceived && type != kTransmitted) return FrameDrop::None;
  if (r.U16(2) != kEthernet) return FrameDrop::TzspEncapsulation;
  // The tagged fields (signal, rate, time stamps...): passed over.
  std::size_t at = 4;
  for (;;) {
    if (!r.Has(at, 1)) return FrameDrop::Truncated;
    const std::uint8_t tag = r.U8(at);
    if (tag == kEnd) {
      ++at;
      break;
    }
    if (tag == kPadding) {
      ++at;
      continue;
    }
    if (!r.Has(at, 2) || !r.Has(at + 2, r.U8(at + 1))) {
      return FrameDrop::Truncated;
    }
    at += 2u + r.U8(at + 1);
  }
  out.frame = r.At(at);
  out.length = n - at;
  return FrameDrop::None;
}

}  // namespace standora
