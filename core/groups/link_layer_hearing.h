// A frame heard on the link layer's channel, told to the group model: what
// the hosts are told (ARP, Neighbor and Router Advertisements) joined to the
// groups, or a group message's sender MAC (its datagram comes through its
// own socket, which does not tell it). One place for the probe and the
// window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame_decoder.h"
#include "group_model.h"
#include "link_frame.h"

namespace standora {

// `data` is an Ethernet frame heard on `interface` at `nowUs`. Returns what
// the frame was; `frame` holds where its payload is, `host` what an ARP or
// Neighbor Discovery frame told (kept for their room).
FrameResult HearLinkLayer(GroupModel& model, std::string_view interface,
                          const std::uint8_t* data, std::size_t length,
                          std::int64_t nowUs, FramePayload& frame,
                          LinkFrame& host);

}  // namespace standora
