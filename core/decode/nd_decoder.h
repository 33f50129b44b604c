// ICMPv6 Neighbor Discovery (RFC 4861) as hosts follow it: Neighbor
// Advertisements (who answers for a target address) and Router
// Advertisements (who offers itself as default router, RFC 4191's
// preference, the prefixes). Checked as hosts check them: hop limit 255,
// the checksum with its pseudo-header, code 0, every option within the
// message and none of length 0. Other ICMPv6 types are passed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link_frame.h"

namespace standora {

// At most this many prefixes of one advertisement are kept.
inline constexpr std::size_t kMaxAdvertisedPrefixes = 16;

// `bytes` is the ICMPv6 message; `ip` what its IPv6 header said;
// `frameMac` the frame's source MAC where the capture has one (a claim or
// advertisement without a link-layer option names that).
void DecodeNd(const std::uint8_t* bytes, std::size_t length,
              const IpHeaderFacts& ip, const Identifier* frameMac,
              LinkFrame& out);

}  // namespace standora
