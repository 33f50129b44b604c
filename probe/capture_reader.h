// Reads a pcap or pcapng capture with libpcap and hands on each HSRP and
// GLBP datagram, each VRRP or CARP message, and each ARP message and
// Neighbor or Router Advertisement in it with the capture's own time stamp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "frame_decoder.h"

namespace probe {

struct CaptureCounts {
  std::uint64_t frames = 0;
  std::uint64_t taken = 0;  // datagrams, messages and ARP and ND frames
  std::uint64_t fragments = 0;  // HSRP cannot be told in them: skipped
  std::uint64_t truncated = 0;  // cut short by the capture's snapshot length
  // Dropped for their tags or their mirror's headers, by reason.
  std::array<std::uint64_t, standora::kFrameDrops> dropped{};
};

// Each datagram with its frame's time stamp, microseconds since the epoch,
// and whether it is an HSRP datagram or a protocol 112 message.
using CaptureSink =
    std::function<void(std::int64_t epochUs, standora::FrameResult kind,
                       const standora::FramePayload&)>;

// Empty when the whole capture was read; else why it could not be, in
// words. Mirrors are opened on the UDP ports `ports` names, and GRE.
std::string ReadCapture(const std::string& path, const CaptureSink& sink,
                        CaptureCounts& counts,
                        const standora::MirrorPorts& ports =
                            standora::MirrorPorts());

}  // namespace probe
