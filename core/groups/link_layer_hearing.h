// Frames heard on the link layer, told to the group model: what the hosts
// are told (ARP, Neighbor and Router Advertisements) joined to the groups;
// a group message's sender MAC (on the segment itself its datagram comes
// through its own socket, which does not tell it); and, from a VLAN of a
// trunk or a remote mirror, which no socket of the IP layer hears, the
// group messages themselves, each on its segment. One place for the probe
// and the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decoded_packet.h"
#include "frame_decoder.h"
#include "group_model.h"
#include "link_frame.h"
#include "mirror_clock.h"
#include "segment_table.h"

namespace standora {

class LinkLayerHearing {
 public:
  LinkLayerHearing(GroupModel& model, SegmentTable& segments)
      : model_(model), segments_(segments) {}

  // An Ethernet frame heard on `interface` at `nowUs`; `vlanId` (not 0)
  // the tag the system took off it, which comes before any it still
  // carries. Returns what the frame was (Dropped: for its tags, or no room
  // for its segment; counted in the segment table).
  FrameResult Hear(std::string_view interface, std::uint16_t vlanId,
                   const std::uint8_t* data, std::size_t length,
                   std::int64_t nowUs);
  // A remote mirror's message from `source` as its socket hands it (GRE,
  // a UDP payload), come in on `interface`.
  FrameResult HearMirror(std::string_view interface,
                         MirrorTransport transport, const IpAddress& source,
                         const std::uint8_t* data, std::size_t length,
                         std::int64_t nowUs);

  // Of the frame heard last: its segment's name, what it held, what an
  // ARP or Neighbor Discovery frame told, and whether it was a group
  // message heard here (of a VLAN or a mirror), its hellos in packet();
  // and the time it was taken at (`nowUs`, or for an ERSPAN type III
  // frame when its switch stamped it, on the same clock).
  std::int64_t heardAtUs() const { return heardAtUs_; }
  std::string_view segment() const { return segment_; }
  const FramePayload& frame() const { return frame_; }
  const LinkFrame& host() const { return host_; }
  bool heardGroupMessage() const { return groupMessage_; }
  const DecodedPacket& packet() const { return packet_; }

 private:
  FrameResult Tell(std::string_view interface, FrameResult kind,
                   std::int64_t nowUs);

  GroupModel& model_;
  SegmentTable& segments_;
  MirrorClock mirrorClock_;  // ERSPAN type III sessions' own times
  // Kept for their room.
  FramePayload frame_;
  LinkFrame host_;
  DecodedPacket packet_;
  std::string_view segment_;
  bool groupMessage_ = false;
  std::int64_t heardAtUs_ = 0;
};

}  // namespace standora
