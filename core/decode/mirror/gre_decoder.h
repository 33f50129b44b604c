// GRE (RFC 2784, with RFC 2890's key and sequence number) as switches send
// their mirrors in it: ERSPAN (0x88BE: type I without a sequence number,
// type II with one; 0x22EB: type III) and Ethernet itself (0x6558,
// transparent Ethernet bridging, as Linux's gretap sends). Any other GRE
// is no mirror: dropped as `gre-protocol`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_frame.h"

namespace standora {

// `p` is the GRE header and what follows, `n` bytes.
FrameDrop DecodeGre(const std::uint8_t* p, std::size_t n, MirrorFrame& out);

}  // namespace standora
