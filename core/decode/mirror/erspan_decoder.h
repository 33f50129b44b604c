// ERSPAN's own headers, after GRE's: type II (8 bytes, version 1) and type
// III (12 bytes, version 2, and an 8-byte platform subheader when its O
// flag says so), each followed by the mirrored Ethernet frame. Type I has
// no header: GRE's decoder takes its frame itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_frame.h"

namespace standora {

enum class ErspanType : std::uint8_t { II, III };

// `p` is the ERSPAN header, `n` bytes with the frame after it.
FrameDrop DecodeErspan(ErspanType type, const std::uint8_t* p, std::size_t n,
                       MirrorFrame& out);

}  // namespace standora
