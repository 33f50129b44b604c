#include "ip_address.h"

#include <gtest/gtest.h>

namespace {

using standora::IpAddress;
using standora::ToText;

struct TextCase {
  std::array<std::uint8_t, 16> bytes;
  const char* text;
};

class Ipv6Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Ipv6Text, AsRfc5952WritesIt) {
  EXPECT_EQ(ToText(IpAddress::V6(GetParam().bytes.data())), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc5952, Ipv6Text,
    ::testing::Values(
        TextCase{{0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x66},
                 "ff02::66"},
        TextCase{{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0x5e, 0xff, 0xfe,
                  0x00, 0x01, 0x02},
                 "fe80::200:5eff:fe00:102"},
        TextCase{{}, "::"},
        TextCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        // One zero group is not shortened.
        TextCase{{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
                 "2001:db8:0:1:1:1:1:1"},
        // The longer run wins; of equal runs, the first.
        TextCase{{0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1},
                 "2001:0:0:1::1"},
        TextCase{{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
                 "2001:db8::1:0:0:1"},
        TextCase{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1},
                 "::ffff:192.0.2.1"},
        TextCase{{0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEF, 0},
                 "abcd::ef00"}));

TEST(Ipv4Text, DottedFromWireOrder) {
  const std::uint8_t wire[4] = {192, 168, 0, 1};
  EXPECT_EQ(ToText(IpAddress::V4(wire)), "192.168.0.1");
  const std::uint8_t zeros[4] = {0, 0, 0, 0};
  EXPECT_TRUE(IpAddress::V4(zeros).IsUnspecified());
  EXPECT_FALSE(IpAddress::V4(wire).IsUnspecified());
}

}  // namespace
