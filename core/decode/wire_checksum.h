// The Internet checksum (RFC 1071) as VRRP and CARP carry it: the ones'
// complement of the ones' complement sum of 16-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ip_address.h"

namespace standora {
namespace wire {

// The ones' complement sum of `length` bytes, added to `sum` (an odd last
// byte padded with zero), not yet folded.
inline std::uint32_t AddWords(std::uint32_t sum, const std::uint8_t* bytes,
                              std::size_t length) {
  std::size_t i = 0;
  for (; i + 1 < length; i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
  if (i < length) sum += bytes[i] << 8;
  return sum;
}

// True when `length` bytes, their checksum field included, add up: with
// `pseudo`, the IPv4 or IPv6 pseudo-header for `protocol` goes first.
inline bool ChecksumHolds(const std::uint8_t* bytes, std::size_t length,
                          const IpAddress* source,
                          const IpAddress* destination,
                          std::uint8_t protocol) {
  std::uint32_t sum = 0;
  if (source != nullptr && destination != nullptr) {
    const std::size_t width = source->family == Family::Ipv4 ? 4 : 16;
    sum = AddWords(sum, source->bytes.data(), width);
    sum = AddWords(sum, destination->bytes.data(), width);
    // IPv4: zero, protocol, 16-bit length; IPv6: 32-bit length, three
    // zeros, next header. As words both add the same.
    sum += protocol;
    sum += static_cast<std::uint32_t>(length >> 16) +
           static_cast<std::uint32_t>(length & 0xFFFF);
  }
  sum = AddWords(sum, bytes, length);
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return sum == 0xFFFF;
}

}  // namespace wire
}  // namespace standora
