// VRRP and CARP advertisements built from the fields routers fill in, with
// their checksums, for tests and benchmarks. Big-endian, as sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decoded_packet.h"
#include "hsrp_forms.h"

namespace testing_support {

// The Internet checksum of `b`, preceded by `pseudo` (an IPv4 or IPv6
// pseudo-header, or nothing): written here from RFC 1071, word by word.
inline std::uint16_t InternetChecksum(const Bytes& pseudo, const Bytes& b) {
  std::uint32_t sum = 0;
  for (const Bytes* part : {&pseudo, &b}) {
    for (std::size_t i = 0; i < part->size(); i += 2) {
      const std::uint32_t hi = (*part)[i];
      const std::uint32_t lo = i + 1 < part->size() ? (*part)[i + 1] : 0;
      sum += (hi << 8) | lo;
      sum = (sum & 0xFFFF) + (sum >> 16);
    }
  }
  return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

// The pseudo-header for `protocol` (112 unless told) of a message of
// `length` bytes between `source` and `destination` (4 bytes each for IPv4,
// 16 for IPv6).
inline Bytes PseudoHeader(const Bytes& source, const Bytes& destination,
                          std::size_t length, std::uint8_t protocol = 112) {
  Bytes p(source);
  p.insert(p.end(), destination.begin(), destination.end());
  if (source.size() == 4) {
    p.push_back(0);
    p.push_back(protocol);
    PutU16(p, static_cast<std::uint16_t>(length));
  } else {
    PutU32(p, static_cast<std::uint32_t>(length));
    p.insert(p.end(), {0, 0, 0, protocol});
  }
  return p;
}

enum class Sum { WithPseudoHeader, WithoutPseudoHeader, Wrong };

struct VrrpFields {
  std::uint8_t version = 3;
  std::uint8_t type = 1;
  std::uint8_t vrid = 10;
  std::uint8_t priority = 100;
  // Addresses of 4 bytes (IPv4) or 16 (IPv6); `count` overrides their
  // number in the header when not negative.
  std::vector<Bytes> addresses{{192, 0, 2, 1}};
  int count = -1;
  std::uint8_t authType = 0;     // version 2
  std::string authText;          // version 2, type 1: at most 8 bytes
  std::uint16_t interval = 100;  // version 2: s; version 3: cs
  bool md5Block = false;         // version 2, type 254: the block after
  std::uint32_t keyId = 0;
  Sum sum = Sum::WithPseudoHeader;
  // The IP header's addresses, for the pseudo-header.
  Bytes source{192, 0, 2, 2};
  Bytes destination{224, 0, 0, 18};
};

inline Bytes Vrrp(const VrrpFields& f) {
  const int count =
      f.count >= 0 ? f.count : static_cast<int>(f.addresses.size());
  Bytes b{static_cast<std::uint8_t>(f.version << 4 | f.type), f.vrid,
          f.priority, static_cast<std::uint8_t>(count)};
  if (f.version == 2) {
    b.push_back(f.authType);
    b.push_back(static_cast<std::uint8_t>(f.interval));
  } else {
    PutU16(b, f.interval & 0x0FFF);
  }
  PutU16(b, 0);  // the checksum, filled below
  for (const Bytes& a : f.addresses) b.insert(b.end(), a.begin(), a.end());
  if (f.version == 2) {
    for (std::size_t i = 0; i < 8; ++i) {
      b.push_back(i < f.authText.size()
                      ? static_cast<std::uint8_t>(f.authText[i])
                      : 0);
    }
  }
  const std::size_t message = b.size();
  const bool pseudo = f.version == 3 && f.sum == Sum::WithPseudoHeader;
  std::uint16_t sum = InternetChecksum(
      pseudo ? PseudoHeader(f.source, f.destination, message) : Bytes{}, b);
  if (f.sum == Sum::Wrong) sum ^= 0x0101;
  b[6] = static_cast<std::uint8_t>(sum >> 8);
  b[7] = static_cast<std::uint8_t>(sum);
  if (f.md5Block) {
    b.insert(b.end(), {254, 28, 1, 0, 0, 0});
    b.insert(b.end(), f.source.begin(), f.source.begin() + 4);
    PutU32(b, f.keyId);
    b.insert(b.end(), 16, 0x5A);  // the digest
  }
  return b;
}

struct CarpFields {
  std::uint8_t vhid = 7;
  std::uint8_t skew = 0;
  std::uint8_t authLength = 7;
  std::uint8_t demotion = 0;
  std::uint8_t base = 1;
  bool wrongSum = false;
};

inline Bytes Carp(const CarpFields& f) {
  Bytes b{0x21, f.vhid, f.skew, f.authLength, f.demotion, f.base, 0, 0};
  PutU32(b, 0x01020304);  // the counter
  PutU32(b, 0x05060708);
  b.insert(b.end(), 20, 0xC3);  // the HMAC
  std::uint16_t sum = InternetChecksum({}, b);
  if (f.wrongSum) sum ^= 0x0101;
  b[6] = static_cast<std::uint8_t>(sum >> 8);
  b[7] = static_cast<std::uint8_t>(sum);
  return b;
}

// A busy segment's VRRP: the masters of VRIDs 1 to `count` (at most 255),
// version 3 over IPv4 at priority 200, master N from 10.N-1.0.2 for
// 10.N-1.0.1, each advertisement with the IP header it came with.
struct HeardAdvert {
  Bytes bytes;
  standora::IpHeaderFacts ip;
};

inline std::vector<HeardAdvert> MasterAdverts(int count) {
  const std::uint8_t group[4] = {224, 0, 0, 18};
  std::vector<HeardAdvert> adverts;
  for (int v = 0; v < count; ++v) {
    const std::uint8_t octet = static_cast<std::uint8_t>(v);
    VrrpFields f;
    f.vrid = static_cast<std::uint8_t>(v + 1);
    f.priority = 200;
    f.addresses = {{10, octet, 0, 1}};
    f.source = {10, octet, 0, 2};
    HeardAdvert a{Vrrp(f), {}};
    a.ip.family = standora::Family::Ipv4;
    a.ip.hopLimit = 255;
    a.ip.source = standora::IpAddress::V4(f.source.data());
    a.ip.destination = standora::IpAddress::V4(group);
    adverts.push_back(std::move(a));
  }
  return adverts;
}

}  // namespace testing_support
