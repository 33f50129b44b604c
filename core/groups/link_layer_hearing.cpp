#include "link_layer_hearing.h"

#include "arp_decoder.h"
#include "nd_decoder.h"

namespace standora {

FrameResult HearLinkLayer(GroupModel& model, std::string_view interface,
                          const std::uint8_t* data, std::size_t length,
                          std::int64_t nowUs, FramePayload& frame,
                          LinkFrame& host) {
  const FrameResult kind =
      DecodeFrame(LinkType::Ethernet, data, length, frame);
  const Identifier* mac = frame.hasMac ? &frame.mac : nullptr;
  switch (kind) {
    case FrameResult::Udp:
    case FrameResult::Ip112:
      if (mac != nullptr) model.NoteSourceMac(interface, frame.source, *mac);
      return kind;
    case FrameResult::Arp:
      DecodeArp(frame.data, frame.length, host);
      break;
    case FrameResult::Icmpv6:
      DecodeNd(frame.data, frame.length, frame.ip, mac, host);
      break;
    default:
      return kind;
  }
  model.HeardLinkFrame(interface, host, nowUs);
  return kind;
}

}  // namespace standora
