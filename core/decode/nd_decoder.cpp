#include "nd_decoder.h"

#include "wire_checksum.h"
#include "wire_reader.h"

namespace standora {
namespace {

constexpr std::uint8_t kIcmpv6 = 58;
constexpr std::uint8_t kRouterAdvert = 134;
constexpr std::uint8_t kNeighborAdvert = 136;
constexpr std::size_t kRouterAdvertFixed = 16;
constexpr std::size_t kNeighborAdvertFixed = 24;

enum OptionType : std::uint8_t {
  kSourceLinkLayer = 1,
  kTargetLinkLayer = 2,
  kPrefixInformation = 3,
};
constexpr std::size_t kPrefixOptionUnits = 4;  // 32 bytes

void Reject(LinkFrame& out, Malformed reason) {
  out.kind = LinkFrame::Kind::Malformed;
  out.reason = reason;
}

// Walks the options from `at` to the end: each whole, none of length 0.
// `each(type, offset, bytes)` sees every one.
template <typename Each>
Malformed ForEachOption(const wire::Reader& r, std::size_t at, Each each) {
  while (at < r.length()) {
    if (!r.Has(at, 2)) return Malformed::OptionOverrun;
    const std::size_t units = r.U8(at + 1);
    if (units == 0) return Malformed::OptionLength;
    if (!r.Has(at, units * 8)) return Malformed::OptionOverrun;
    const Malformed m = each(r.U8(at), at, units);
    if (m != Malformed::None) return m;
    at += units * 8;
  }
  return Malformed::None;
}

RouterPreference PreferenceOf(std::uint8_t flags) {
  switch ((flags >> 3) & 0x3) {
    case 1:
      return RouterPreference::High;
    case 3:
      return RouterPreference::Low;
    default:  // 0, and the reserved 2 (RFC 4191: as medium)
      return RouterPreference::Medium;
  }
}

void ReadRouterAdvert(const wire::Reader& r, const IpHeaderFacts& ip,
                      const Identifier* frameMac, LinkFrame& out) {
  if (!r.Has(0, kRouterAdvertFixed)) return Reject(out, Malformed::TooShort);
  RouterAdvert& a = out.advert;
  a.source = ip.source;
  a.curHopLimit = r.U8(4);
  const std::uint8_t flags = r.U8(5);
  a.managed = (flags & 0x80) != 0;
  a.otherConfig = (flags & 0x40) != 0;
  a.preference = PreferenceOf(flags);
  a.lifetimeS = r.U16(6);
  a.hasMac = frameMac != nullptr;
  if (frameMac != nullptr) a.mac = *frameMac;
  a.prefixes.clear();
  const Malformed m = ForEachOption(
      r, kRouterAdvertFixed,
      [&](std::uint8_t type, std::size_t at, std::size_t units) {
        if (type == kSourceLinkLayer && units * 8 >= 8) {
          a.hasMac = true;
          a.mac = r.MacAt(at + 2);
        } else if (type == kPrefixInformation) {
          if (units != kPrefixOptionUnits) return Malformed::OptionLength;
          if (r.U8(at + 2) > 128 ||
              a.prefixes.size() >= kMaxAdvertisedPrefixes) {
            return Malformed::None;  // passed over
          }
          AdvertisedPrefix& p = a.prefixes.emplace_back();
          p.length = r.U8(at + 2);
          p.onLink = (r.U8(at + 3) & 0x80) != 0;
          p.autonomous = (r.U8(at + 3) & 0x40) != 0;
          p.validS = r.U32(at + 4);
          p.preferredS = r.U32(at + 8);
          p.prefix = IpAddress::V6(r.At(at + 16));
        }
        return Malformed::None;
      });
  if (m != Malformed::None) return Reject(out, m);
  out.kind = LinkFrame::Kind::Advert;
}

void ReadNeighborAdvert(const wire::Reader& r, const Identifier* frameMac,
                        LinkFrame& out) {
  if (!r.Has(0, kNeighborAdvertFixed)) return Reject(out, Malformed::TooShort);
  AddressClaim& c = out.claim;
  c.kind = AddressClaim::Kind::NeighborAdvert;
  const std::uint8_t flags = r.U8(4);
  c.router = (flags & 0x80) != 0;
  const bool solicited = (flags & 0x40) != 0;
  c.override = (flags & 0x20) != 0;
  c.announcement = !solicited;
  c.address = IpAddress::V6(r.At(8));
  bool hasMac = frameMac != nullptr;
  if (frameMac != nullptr) c.mac = *frameMac;
  const Malformed m = ForEachOption(
      r, kNeighborAdvertFixed,
      [&](std::uint8_t type, std::size_t at, std::size_t units) {
        if (type == kTargetLinkLayer && units * 8 >= 8) {
          hasMac = true;
          c.mac = r.MacAt(at + 2);
        }
        return Malformed::None;
      });
  if (m != Malformed::None) return Reject(out, m);
  // Without a MAC (a capture without link layer, no option) it names no
  // one: nothing to follow.
  out.kind = hasMac ? LinkFrame::Kind::Claim : LinkFrame::Kind::Other;
}

}  // namespace

void DecodeNd(const std::uint8_t* bytes, std::size_t length,
              const IpHeaderFacts& ip, const Identifier* frameMac,
              LinkFrame& out) {
  out.kind = LinkFrame::Kind::Other;
  out.family = Family::Ipv6;
  out.reason = Malformed::None;
  const wire::Reader r(bytes, length);
  if (!r.Has(0, 4)) return Reject(out, Malformed::TooShort);
  const std::uint8_t type = r.U8(0);
  if (type != kRouterAdvert && type != kNeighborAdvert) return;
  // Only a message from this segment is Neighbor Discovery's.
  if (ip.hopLimit != 255) return Reject(out, Malformed::HopLimit);
  if (r.U8(1) != 0) return Reject(out, Malformed::BadType);
  if (!wire::ChecksumHolds(bytes, length, &ip.source, &ip.destination,
                           kIcmpv6)) {
    return Reject(out, Malformed::BadChecksum);
  }
  if (type == kRouterAdvert) {
    ReadRouterAdvert(r, ip, frameMac, out);
  } else {
    ReadNeighborAdvert(r, frameMac, out);
  }
}

}  // namespace standora
