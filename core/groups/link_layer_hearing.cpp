#include "link_layer_hearing.h"

#include <algorithm>

#include "arp_decoder.h"
#include "channel_decoder.h"
#include "nd_decoder.h"

namespace standora {

FrameResult LinkLayerHearing::Hear(std::string_view interface,
                                   std::uint16_t vlanId,
                                   const std::uint8_t* data,
                                   std::size_t length, std::int64_t nowUs) {
  FrameResult kind = DecodeFrame(LinkType::Ethernet, data, length, frame_);
  SegmentPath& path = frame_.segment;
  // The tag the system took off is the outermost; a mirror's inner frame
  // has tags of its own and this one was its transport's.
  if (vlanId != 0 && path.mirror == MirrorKind::None &&
      kind != FrameResult::Dropped) {
    if (path.tagCount == kMostVlanTags) {
      frame_.drop = FrameDrop::VlanTags;
      kind = FrameResult::Dropped;
    } else {
      std::copy_backward(path.tags.begin(), path.tags.begin() + path.tagCount,
                         path.tags.begin() + path.tagCount + 1);
      path.tags[0] = vlanId;
      ++path.tagCount;
    }
  }
  return Tell(interface, kind, nowUs);
}

FrameResult LinkLayerHearing::HearMirror(std::string_view interface,
                                         MirrorTransport transport,
                                         const IpAddress& source,
                                         const std::uint8_t* data,
                                         std::size_t length,
                                         std::int64_t nowUs) {
  return Tell(interface, DecodeMirror(transport, source, data, length, frame_),
              nowUs);
}

FrameResult LinkLayerHearing::Tell(std::string_view interface,
                                   FrameResult kind, std::int64_t nowUs) {
  groupMessage_ = false;
  segment_ = {};
  heardAtUs_ = nowUs;
  if (kind == FrameResult::Dropped) {
    segments_.CountDrop(frame_.drop);
    return kind;
  }
  if (kind != FrameResult::Udp && kind != FrameResult::Ip112 &&
      kind != FrameResult::Arp && kind != FrameResult::Icmpv6) {
    return kind;
  }
  segment_ = segments_.Name(interface, frame_.segment);
  if (segment_.empty()) return FrameResult::Dropped;
  nowUs = heardAtUs_ = mirrorClock_.At(segment_, frame_.mirrorTimestamp,
                                       frame_.mirrorTimestampUnitNs, nowUs);
  const Identifier* mac = frame_.hasMac ? &frame_.mac : nullptr;
  switch (kind) {
    case FrameResult::Udp:
    case FrameResult::Ip112:
      if (frame_.segment.plain()) {
        if (mac != nullptr) model_.NoteSourceMac(segment_, frame_.source, *mac);
        return kind;
      }
      // No socket of the IP layer hears a VLAN's or a mirror's messages:
      // they are heard here.
      groupMessage_ = true;
      DecodeOnChannel(frame_.channel, frame_.data, frame_.length, frame_.ip,
                      packet_);
      model_.HeardPacket(segment_, frame_.source, packet_, nowUs, mac);
      return kind;
    case FrameResult::Arp:
      DecodeArp(frame_.data, frame_.length, host_);
      break;
    default:
      DecodeNd(frame_.data, frame_.length, frame_.ip, mac, host_);
      break;
  }
  model_.HeardLinkFrame(segment_, host_, nowUs);
  return kind;
}

}  // namespace standora
