// GLBP messages built from the fields routers fill in, for tests and
// benchmarks: the 12-byte header, a hello TLV, forwarder TLVs and an
// authentication TLV, big-endian, as sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hsrp_forms.h"

namespace testing_support {

struct GlbpForwarderFields {
  std::uint8_t number = 1;
  std::uint8_t state = 32;  // active; 4 listen
  std::uint8_t priority = 167;
  std::uint8_t weight = 100;
  std::array<std::uint8_t, 6> mac{0x00, 0x07, 0xb4, 0x00, 0x01, 0x01};
  std::uint8_t length = 20;  // as the length byte says
};

struct GlbpFields {
  std::uint8_t version = 1;
  std::uint16_t group = 1;
  std::array<std::uint8_t, 6> owner{0x52, 0x54, 0x00, 0x00, 0x00, 0x01};
  bool hello = true;
  std::uint8_t state = 32;  // active
  std::uint8_t priority = 100;
  std::uint32_t helloMs = 3000;
  std::uint32_t holdMs = 10000;
  std::uint16_t redirectS = 600;
  std::uint16_t timeoutS = 14400;
  std::uint8_t addressType = 1;  // 2: IPv6
  Bytes address{10, 0, 0, 1};
  // The hello TLV's length byte and the address length byte, when not the
  // ones the fields give (0: as they give).
  std::uint8_t helloLength = 0;
  std::uint8_t addressLength = 0xff;
  std::vector<GlbpForwarderFields> forwarders;
  // Authentication TLV: -1 none sent; else its type (1 text, 2 MD5
  // string, 3 MD5 key chain) with `authData`.
  int authType = -1;
  Bytes authData;
  Bytes trailer;  // raw bytes after the TLVs (another TLV, a cut one)
};

inline Bytes GlbpForwarderTlv(const GlbpForwarderFields& f) {
  Bytes b{2, f.length, f.number, f.state, 0, f.priority, f.weight};
  b.insert(b.end(), 7, 0);
  b.insert(b.end(), f.mac.begin(), f.mac.end());
  return b;
}

inline Bytes Glbp(const GlbpFields& f) {
  Bytes b{f.version, 0};
  PutU16(b, f.group);
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), f.owner.begin(), f.owner.end());
  if (f.authType >= 0) {
    b.push_back(3);
    b.push_back(static_cast<std::uint8_t>(4 + f.authData.size()));
    b.push_back(static_cast<std::uint8_t>(f.authType));
    b.push_back(static_cast<std::uint8_t>(f.authData.size()));
    b.insert(b.end(), f.authData.begin(), f.authData.end());
  }
  if (f.hello) {
    const std::uint8_t length =
        f.helloLength != 0 ? f.helloLength
                           : static_cast<std::uint8_t>(24 + f.address.size());
    Bytes t{1, length, 0, f.state, 0, f.priority, 0, 0};
    PutU32(t, f.helloMs);
    PutU32(t, f.holdMs);
    PutU16(t, f.redirectS);
    PutU16(t, f.timeoutS);
    t.push_back(0);
    t.push_back(0);
    t.push_back(f.addressType);
    t.push_back(f.addressLength != 0xff
                    ? f.addressLength
                    : static_cast<std::uint8_t>(f.address.size()));
    t.insert(t.end(), f.address.begin(), f.address.end());
    b.insert(b.end(), t.begin(), t.end());
  }
  for (const GlbpForwarderFields& fw : f.forwarders) {
    const Bytes t = GlbpForwarderTlv(fw);
    b.insert(b.end(), t.begin(), t.end());
  }
  b.insert(b.end(), f.trailer.begin(), f.trailer.end());
  return b;
}

// A router of two routers' group with four forwarders as GLBP spreads
// them: forwarders 1 and 2 active on the first router, 3 and 4 on the
// second, each listening for the others' (virtual MACs 0007.b400.01NN).
inline GlbpFields GlbpRouter(int which, std::uint16_t group = 1) {
  GlbpFields f;
  f.group = group;
  f.owner[5] = static_cast<std::uint8_t>(which);
  f.state = which == 1 ? 32 : 16;
  f.priority = static_cast<std::uint8_t>(which == 1 ? 110 : 100);
  for (std::uint8_t n = 1; n <= 4; ++n) {
    GlbpForwarderFields fw;
    fw.number = n;
    fw.mac[5] = n;
    fw.mac[4] = static_cast<std::uint8_t>(group);
    const bool mine = (n <= 2) == (which == 1);
    fw.state = mine ? 32 : 4;
    fw.priority = mine ? 167 : 135;
    f.forwarders.push_back(fw);
  }
  return f;
}

}  // namespace testing_support
