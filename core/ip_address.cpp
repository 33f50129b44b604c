#include "ip_address.h"

#include <cstring>

namespace standora {
namespace {

void AppendDotted(std::string& out, const std::uint8_t* four) {
  for (int i = 0; i < 4; ++i) {
    if (i != 0) out.push_back('.');
    const unsigned v = four[i];
    if (v >= 100) out.push_back(static_cast<char>('0' + v / 100));
    if (v >= 10) out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
  }
}

void AppendHexGroup(std::string& out, unsigned group) {
  static constexpr char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (group >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      out.push_back(kDigits[digit]);
      started = true;
    }
  }
}

}  // namespace

IpAddress IpAddress::V4(const std::uint8_t* wire) {
  IpAddress a;
  a.family = Family::Ipv4;
  std::memcpy(a.bytes.data(), wire, 4);
  return a;
}

IpAddress IpAddress::V6(const std::uint8_t* wire) {
  IpAddress a;
  a.family = Family::Ipv6;
  std::memcpy(a.bytes.data(), wire, 16);
  return a;
}

IpAddress IpAddress::FromNetworkOrder(std::uint32_t networkOrder) {
  std::uint8_t wire[4];
  std::memcpy(wire, &networkOrder, 4);
  return V4(wire);
}

bool IpAddress::IsUnspecified() const {
  for (std::uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

std::string ToText(const IpAddress& address) {
  std::string out;
  AppendText(out, address);
  return out;
}

void AppendText(std::string& out, const IpAddress& address) {
  const std::uint8_t* b = address.bytes.data();
  if (address.family == Family::Ipv4) {
    AppendDotted(out, b);
    return;
  }
  const std::size_t begin = out.size();
  unsigned groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = (b[2 * i] << 8) | b[2 * i + 1];

  // The longest run of zero groups, two or more long; the first wins a tie.
  int bestStart = -1, bestLength = 0;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength && j - i >= 2) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  // ::ffff:a.b.c.d, the IPv4-mapped form.
  const bool mapped = bestStart == 0 && bestLength == 5 && groups[5] == 0xFFFF;

  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      out += "::";
      i += bestLength - 1;
      continue;
    }
    if (mapped && i == 6) {
      out.push_back(':');
      AppendDotted(out, b + 12);
      break;
    }
    if (out.size() != begin && out.back() != ':') out.push_back(':');
    AppendHexGroup(out, groups[i]);
  }
}

const char* FamilyName(Family family) {
  return family == Family::Ipv4 ? "ipv4" : "ipv6";
}

}  // namespace standora
