// Neighbor and Router Advertisements as hosts read them: every field, the
// MAC from the option or else the frame, the checks hosts make, each
// rejected form by its reason, and every prefix.
#include "nd_decoder.h"

#include <gtest/gtest.h>

#include "host_forms.h"

namespace {

using namespace standora;
using namespace testing_support;

const Mac kFrameMac{0x02, 0, 0, 0, 0, 0x99};
const Mac kOptionMac{0x00, 0x00, 0x5e, 0x00, 0x02, 0x0a};
const std::array<std::uint8_t, 16> kVip = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                           0,    0,    0,    0,    0, 0, 0, 1};
const std::array<std::uint8_t, 16> kPrefix = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0, 0, 0, 0};

IpHeaderFacts Facts(std::uint8_t hopLimit = 255) {
  return IpHeaderFacts{Family::Ipv6, hopLimit, IpAddress::V6(LinkLocal(1).data()),
                       IpAddress::V6(kAllNodes.data())};
}

// What the decoder read, as one line.
std::string Read(const LinkFrame& f) {
  switch (f.kind) {
    case LinkFrame::Kind::Malformed:
      return MalformedName(f.reason);
    case LinkFrame::Kind::Other:
      return "";
    case LinkFrame::Kind::Claim:
      return "na " + ToText(f.claim.address) + " " +
             IdentifierText(f.claim.mac) +
             (f.claim.announcement ? " unsolicited" : " solicited") +
             (f.claim.router ? " router" : "");
    case LinkFrame::Kind::Advert: {
      const RouterAdvert& a = f.advert;
      std::string s = "ra " + ToText(a.source) + " " +
                      (a.hasMac ? IdentifierText(a.mac) : "no-mac") + " " +
                      std::to_string(a.lifetimeS) + " s " +
                      PreferenceName(a.preference);
      for (const AdvertisedPrefix& p : a.prefixes) {
        s += " " + ToText(p.prefix) + "/" + std::to_string(p.length) + " " +
             std::to_string(p.validS) + "/" + std::to_string(p.preferredS);
      }
      return s;
    }
  }
  return "?";
}

struct NdCase {
  const char* name;
  Bytes body;                  // the ICMPv6 message, checksum not yet set
  bool sum = true;             // a right checksum
  std::uint8_t hopLimit = 255;
  bool frameMac = true;        // the capture names the frame's source MAC
  std::string read;
};

void PrintTo(const NdCase& c, std::ostream* os) { *os << c.name; }

template <typename Fields, typename F>
Fields With(F change) {
  Fields f;
  change(f);
  return f;
}

std::vector<NdCase> Cases() {
  using NA = NeighborAdvertFields;
  using RA = RouterAdvertFields;
  return {
      {"UnsolicitedAdvertWithItsOption",
       NeighborAdvertBody(With<NA>([](NA& f) {
         f.target = kVip;
         f.options = LinkLayerOption(2, kOptionMac);
       })),
       true, 255, true, "na 2001:db8::1 00:00:5e:00:02:0a unsolicited router"},
      // Without the option, the frame's source names the MAC.
      {"SolicitedWithoutOption", NeighborAdvertBody(With<NA>([](NA& f) {
         f.solicited = true;
         f.router = false;
       })),
       true, 255, true, "na fe80::1 02:00:00:00:00:99 solicited"},
      {"WithoutOptionOrFrameNamesNoOne", NeighborAdvertBody({}), true, 255,
       false, ""},
      {"RouterAdvertEveryField",
       RouterAdvertBody(With<RA>([](RA& f) {
         f.options = LinkLayerOption(1, kOptionMac);
         Bytes p = PrefixOption(kPrefix, 64, 2592000, 604800);
         f.options.insert(f.options.end(), p.begin(), p.end());
         Bytes mtu = NdOption(5, Bytes{0, 0, 0, 0, 0x05, 0xdc});
         f.options.insert(f.options.end(), mtu.begin(), mtu.end());
       })),
       true, 255, true,
       "ra fe80::1 00:00:5e:00:02:0a 1800 s high 2001:db8::/64 2592000/604800"},
      {"LifetimeZeroLowPreferenceFrameMac", RouterAdvertBody(With<RA>([](RA& f) {
         f.lifetimeS = 0;
         f.flags = 0x18;
       })),
       true, 255, true, "ra fe80::1 02:00:00:00:00:99 0 s low"},
      {"ReservedPreferenceIsMedium", RouterAdvertBody(With<RA>([](RA& f) {
         f.flags = 0x10;
       })),
       true, 255, false, "ra fe80::1 no-mac 1800 s medium"},
      {"NeighborSolicitationPassedOver", Bytes{135, 0, 0, 0, 0, 0, 0, 0},
       true, 255, true, ""},
      {"FromOffTheSegment", RouterAdvertBody({}), true, 64, true, "hop-limit"},
      {"BadChecksum", RouterAdvertBody({}), false, 255, true, "bad-checksum"},
      {"CodeOne", [] {
         Bytes b = RouterAdvertBody({});
         b[1] = 1;
         return b;
       }(),
       true, 255, true, "bad-type"},
      {"OptionOfLengthZero", RouterAdvertBody(With<RA>([](RA& f) {
         f.options = Bytes{1, 0, 0, 0, 0, 0, 0, 0};
       })),
       true, 255, true, "option-length"},
      {"OptionPastTheEnd", NeighborAdvertBody(With<NA>([](NA& f) {
         f.options = NdOption(2, Bytes(kOptionMac.begin(), kOptionMac.end()), 2);
         f.options.resize(12);
       })),
       true, 255, true, "option-overrun"},
      {"PrefixOptionOfTheWrongLength", RouterAdvertBody(With<RA>([](RA& f) {
         f.options = NdOption(3, Bytes(14, 0));
       })),
       true, 255, true, "option-length"},
      {"RouterAdvertCut", Bytes{134, 0, 0, 0, 64, 0, 7, 8}, true, 255, true,
       "too-short"},
  };
}

class NdForms : public ::testing::TestWithParam<NdCase> {};

TEST_P(NdForms, AreReadAsHostsReadThem) {
  const NdCase& c = GetParam();
  const Bytes message = Icmpv6(LinkLocal(1), kAllNodes, c.body, c.sum);
  LinkFrame out;
  const Identifier mac = kFrameMac;
  DecodeNd(message.data(), message.size(), Facts(c.hopLimit),
           c.frameMac ? &mac : nullptr, out);
  EXPECT_EQ(Read(out), c.read);
  EXPECT_EQ(out.family, Family::Ipv6);
}

INSTANTIATE_TEST_SUITE_P(All, NdForms, ::testing::ValuesIn(Cases()),
                         [](const auto& i) { return i.param.name; });

// Each prefix in a buffer of its own size, for the sanitizer: nothing is
// read past the cut, and no cut message is taken (its checksum fails).
TEST(NdDecoder, EveryPrefixIsRejected) {
  for (const NdCase& c : Cases()) {
    if (!c.sum || c.hopLimit != 255) continue;
    const Bytes whole = Icmpv6(LinkLocal(1), kAllNodes, c.body);
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + n);
      LinkFrame out;
      DecodeNd(cut.data(), cut.size(), Facts(), nullptr, out);
      EXPECT_NE(out.kind, LinkFrame::Kind::Claim) << c.name << " cut at " << n;
      EXPECT_NE(out.kind, LinkFrame::Kind::Advert) << c.name << " cut at " << n;
    }
  }
}

// A reused record keeps nothing of the last advertisement's prefixes.
TEST(NdDecoder, AReusedRecordKeepsNoPrefixes) {
  RouterAdvertFields f;
  f.options = PrefixOption(kPrefix, 64, 10, 5);
  const Bytes first = Icmpv6(LinkLocal(1), kAllNodes, RouterAdvertBody(f));
  const Bytes second = Icmpv6(LinkLocal(1), kAllNodes, RouterAdvertBody({}));
  LinkFrame out;
  DecodeNd(first.data(), first.size(), Facts(), nullptr, out);
  ASSERT_EQ(out.advert.prefixes.size(), 1u);
  DecodeNd(second.data(), second.size(), Facts(), nullptr, out);
  EXPECT_TRUE(out.advert.prefixes.empty());
}

}  // namespace
