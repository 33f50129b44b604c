// TZSP, the TaZmen Sniffer Protocol some switches and access points mirror
// with: version 1, a type, an encapsulation, tagged fields up to an END
// tag, then the frame. Received and transmitted frames are taken when
// their encapsulation is Ethernet (another one is dropped as
// `tzsp-encapsulation`); keepalives and the like carry none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_frame.h"

namespace standora {

// `p` is the UDP payload, `n` bytes.
FrameDrop DecodeTzsp(const std::uint8_t* p, std::size_t n, MirrorFrame& out);

}  // namespace standora
