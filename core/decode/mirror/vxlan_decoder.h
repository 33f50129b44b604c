// VXLAN (RFC 7348): an 8-byte header, its I flag set and a 24-bit VNI,
// then the Ethernet frame. Without the I flag the VNI means nothing: the
// message is dropped as `vxlan-flags`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_frame.h"

namespace standora {

// `p` is the UDP payload, `n` bytes.
FrameDrop DecodeVxlan(const std::uint8_t* p, std::size_t n, MirrorFrame& out);

}  // namespace standora
