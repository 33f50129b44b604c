// A frame a switch mirrored to this probe, as its encapsulation's decoder
// found it: the session that carried it and the Ethernet frame inside,
// which is then read as a frame of a local interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "segment_path.h"

namespace standora {

struct MirrorFrame {
  MirrorKind kind = MirrorKind::None;
  bool hasSession = false;
  std::uint32_t session = 0;  // ERSPAN's session id, VXLAN's VNI
  // The inner Ethernet frame; null when the message carries none (a TZSP
  // keepalive).
  const std::uint8_t* frame = nullptr;
  std::size_t length = 0;
  // ERSPAN type III: the switch's own time stamp, where its granularity
  // says what a unit is (100 µs or 100 ns); 32 bits, so it wraps.
  bool hasTimestamp = false;
  std::uint32_t timestamp = 0;
  std::uint32_t timestampUnitNs = 0;
};

}  // namespace standora
