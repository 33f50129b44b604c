#include "arp_decoder.h"

#include "wire_reader.h"

namespace standora {
namespace {

// The wire layout: hardware type, protocol type, their address lengths,
// the operation, then sender MAC and address, target MAC and address.
constexpr std::size_t kFixed = 8;
constexpr std::size_t kLength = 28;
constexpr std::uint16_t kEthernet = 1;
constexpr std::uint16_t kIpv4 = 0x0800;
constexpr std::uint16_t kRequest = 1;
constexpr std::uint16_t kReply = 2;

void Reject(LinkFrame& out, Malformed reason) {
  out.kind = LinkFrame::Kind::Malformed;
  out.reason = reason;
}

}  // namespace

void DecodeArp(const std::uint8_t* bytes, std::size_t length, LinkFrame& out) {
  out.kind = LinkFrame::Kind::Other;
  out.family = Family::Ipv4;
  out.reason = Malformed::None;
  const wire::Reader r(bytes, length);
  if (!r.Has(0, kFixed)) return Reject(out, Malformed::TooShort);
  if (r.U16(0) != kEthernet || r.U16(2) != kIpv4 || r.U8(4) != 6 ||
      r.U8(5) != 4) {
    return Reject(out, Malformed::BadHardware);
  }
  if (!r.Has(0, kLength)) return Reject(out, Malformed::TooShort);
  const std::uint16_t op = r.U16(6);
  const IpAddress sender = IpAddress::V4(r.At(14));
  const IpAddress target = IpAddress::V4(r.At(24));
  const bool gratuitous = sender == target;
  if (sender.IsUnspecified()) return;  // a probe claims nothing
  if (op != kReply && !(op == kRequest && gratuitous)) return;
  AddressClaim& c = out.claim;
  c.kind = op == kReply ? AddressClaim::Kind::ArpReply
                        : AddressClaim::Kind::GratuitousArp;
  c.address = sender;
  c.mac = r.MacAt(8);
  c.announcement = gratuitous;
  c.router = false;
  c.override = false;
  out.kind = LinkFrame::Kind::Claim;
}

}  // namespace standora
