#include "gre_decoder.h"

#include "erspan_decoder.h"
#include "wire_reader.h"

namespace standora {
namespace {

constexpr std::uint16_t kChecksum = 0x8000;
constexpr std::uint16_t kRouting = 0x4000;
constexpr std::uint16_t kKey = 0x2000;
constexpr std::uint16_t kSequence = 0x1000;
constexpr std::uint16_t kVersion = 0x0007;

constexpr std::uint16_t kErspan = 0x88BE;      // types I and II
constexpr std::uint16_t kErspanIII = 0x22EB;
constexpr std::uint16_t kEthernet = 0x6558;

}  // namespace

FrameDrop DecodeGre(const std::uint8_t* p, std::size_t n, MirrorFrame& out) {
  out = MirrorFrame();
  const wire::Reader r(p, n);
  if (!r.Has(0, 4)) return FrameDrop::Truncated;
  const std::uint16_t flags = r.U16(0);
  const std::uint16_t protocol = r.U16(2);
  // Version 1 is PPTP's; source routing is long obsolete: neither mirrors.
  if ((flags & kVersion) != 0 || (flags & kRouting) != 0) {
    return FrameDrop::GreProtocol;
  }
  std::size_t at = 4;
  if ((flags & kChecksum) != 0) at += 4;
  if ((flags & kKey) != 0) at += 4;
  const bool sequenced = (flags & kSequence) != 0;
  if (sequenced) at += 4;
  if (!r.Has(0, at)) return FrameDrop::Truncated;
  switch (protocol) {
    case kErspan:
      // Type I has no header of its own, and no sequence number.
      if (!sequenced) {
        out.kind = MirrorKind::Erspan;
        out.frame = r.At(at);
        out.length = n - at;
        return FrameDrop::None;
      }
      return DecodeErspan(ErspanType::II, r.At(at), n - at, out);
    case kErspanIII:
      return DecodeErspan(ErspanType::III, r.At(at), n - at, out);
    case kEthernet:
      out.kind = MirrorKind::Gre;
      out.frame = r.At(at);
      out.length = n - at;
      return FrameDrop::None;
    default:
      return FrameDrop::GreProtocol;
  }
}

}  // namespace standora
