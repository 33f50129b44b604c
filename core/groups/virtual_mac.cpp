#include "virtual_mac.h"

namespace standora {

bool IsDerivedVirtualMac(const GroupKey& key, const Identifier& mac) {
  const std::uint16_t g = key.group;
  const auto low = static_cast<std::uint8_t>(g & 0xFF);
  const auto high = static_cast<std::uint8_t>((g >> 8) & 0x0F);
  Identifier expected{};
  switch (key.protocol) {
    case Protocol::Hsrp:
      if (key.version == 1) {
        expected = {0x00, 0x00, 0x0c, 0x07, 0xac, low};
      } else if (key.family == Family::Ipv4) {
        expected = {0x00, 0x00, 0x0c, 0x9f, static_cast<std::uint8_t>(0xf0 | high),
                    low};
      } else {
        expected = {0x00, 0x05, 0x73, 0xa0, high, low};
      }
      break;
    case Protocol::Vrrp:
      expected = {0x00, 0x00, 0x5e, 0x00,
                  static_cast<std::uint8_t>(key.family == Family::Ipv4 ? 1 : 2),
                  low};
      break;
    case Protocol::Carp:
      expected = {0x00, 0x00, 0x5e, 0x00, 0x01, low};
      break;
    case Protocol::Glbp:
      return false;
  }
  return mac == expected;
}

}  // namespace standora
