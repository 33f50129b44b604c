// Datagrams of every HSRP form, built from the fields routers fill in, for
// tests and benchmarks. Big-endian, laid out as routers send them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

inline void PutU32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

// Version 1: op code 0 hello, 1 coup, 2 resign; states 0, 1, 2, 4, 8, 16.
struct V1Fields {
  std::uint8_t opcode = 0;
  std::uint8_t state = 16;
  std::uint8_t helloS = 3;
  std::uint8_t holdS = 10;
  std::uint8_t priority = 100;
  std::uint8_t group = 1;
  std::string auth = "cisco";  // at most 8 bytes
  std::array<std::uint8_t, 4> vip{10, 0, 0, 1};
};

inline Bytes V1(const V1Fields& f) {
  Bytes b{0, f.opcode, f.state, f.helloS, f.holdS, f.priority, f.group, 0};
  for (std::size_t i = 0; i < 8; ++i) {
    b.push_back(i < f.auth.size() ? static_cast<std::uint8_t>(f.auth[i]) : 0);
  }
  b.insert(b.end(), f.vip.begin(), f.vip.end());
  return b;
}

// The MD5 Authentication TLV (type 4, length 28).
inline Bytes Md5Tlv(std::uint32_t keyId) {
  Bytes b{4, 28, 1, 0};
  PutU16(b, 0);                      // flags
  b.insert(b.end(), {10, 0, 0, 2});  // sender's IPv4 address
  PutU32(b, keyId);
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<std::uint8_t>(0xA0 + i));
  return b;
}

// Version 1 with MD5: the text field zero, the TLV after the 20 bytes.
inline Bytes V1Md5(V1Fields f, std::uint32_t keyId) {
  f.auth.clear();
  Bytes b = V1(f);
  const Bytes tlv = Md5Tlv(keyId);
  b.insert(b.end(), tlv.begin(), tlv.end());
  return b;
}

// Version 1 advertise (op code 3), 16 bytes.
inline Bytes V1Advertise(std::uint16_t active, std::uint16_t passive) {
  Bytes b{0, 3};
  PutU16(b, 1);  // type: interface state
  PutU16(b, 10);
  b.push_back(1);  // state
  b.push_back(0);
  PutU16(b, active);
  PutU16(b, passive);
  PutU32(b, 0);
  return b;
}

// Version 2 Group State TLV: op code 0-2; states 1-6 (6 active).
struct V2Fields {
  std::uint8_t opcode = 0;
  std::uint8_t state = 6;
  std::uint8_t ipVersion = 4;
  std::uint16_t group = 1;
  std::array<std::uint8_t, 6> identifier{0x00, 0x00, 0x0c, 0x9f, 0xf0, 0x01};
  std::uint32_t priority = 100;
  std::uint32_t helloMs = 3000;
  std::uint32_t holdMs = 10000;
  std::array<std::uint8_t, 16> vip{10, 0, 0, 1};
};

inline Bytes GroupStateTlv(const V2Fields& f) {
  Bytes b{1, 40, 2, f.opcode, f.state, f.ipVersion};
  PutU16(b, f.group);
  b.insert(b.end(), f.identifier.begin(), f.identifier.end());
  PutU32(b, f.priority);
  PutU32(b, f.helloMs);
  PutU32(b, f.holdMs);
  b.insert(b.end(), f.vip.begin(), f.vip.end());
  return b;
}

inline Bytes TextAuthTlv(const std::string& text) {
  Bytes b{3, 8};
  for (std::size_t i = 0; i < 8; ++i) {
    b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
  return b;
}

inline Bytes InterfaceStateTlv(std::uint16_t active, std::uint16_t passive) {
  Bytes b{2, 4};
  PutU16(b, active);
  PutU16(b, passive);
  return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// fe80::1 and friends.
inline std::array<std::uint8_t, 16> LinkLocal(std::uint8_t last) {
  return {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, last};
}

}  // namespace testing_support
