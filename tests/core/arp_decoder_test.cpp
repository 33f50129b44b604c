// ARP as hosts read it: which messages claim an address for a MAC, which
// are passed over, and which are rejected by reason; every prefix.
#include "arp_decoder.h"

#include <gtest/gtest.h>

#include "host_forms.h"

namespace {

using namespace standora;
using namespace testing_support;

template <typename F>
ArpFields With(F change) {
  ArpFields f;
  change(f);
  return f;
}

struct ArpCase {
  const char* name;
  Bytes bytes;
  LinkFrame::Kind kind;
  std::string read;  // the claim as "address mac kind", or the reason
};

void PrintTo(const ArpCase& c, std::ostream* os) { *os << c.name; }

std::string Read(const LinkFrame& f) {
  if (f.kind == LinkFrame::Kind::Malformed) return MalformedName(f.reason);
  if (f.kind != LinkFrame::Kind::Claim) return "";
  return ToText(f.claim.address) + " " + IdentifierText(f.claim.mac) +
         (f.claim.kind == AddressClaim::Kind::ArpReply ? " reply" : " request") +
         (f.claim.announcement ? " announcement" : "");
}

std::vector<ArpCase> Cases() {
  const Mac own{0x52, 0x54, 0, 0, 0, 7};
  return {
      {"Reply", Arp({}), LinkFrame::Kind::Claim,
       "192.0.2.1 00:00:5e:00:01:0a reply"},
      {"Gratuitous", Arp(Gratuitous({192, 0, 2, 1}, own)),
       LinkFrame::Kind::Claim, "192.0.2.1 52:54:00:00:00:07 request announcement"},
      // Some routers announce with a reply to their own address.
      {"GratuitousReply", Arp(With([&](ArpFields& f) {
         f.target = f.sender;
       })),
       LinkFrame::Kind::Claim,
       "192.0.2.1 00:00:5e:00:01:0a reply announcement"},
      {"OrdinaryRequest", Arp(With([](ArpFields& f) { f.op = 1; })),
       LinkFrame::Kind::Other, ""},
      {"ProbeFromNoAddress", Arp(With([](ArpFields& f) {
         f.op = 1;
         f.sender = {0, 0, 0, 0};
       })),
       LinkFrame::Kind::Other, ""},
      {"ReverseArp", Arp(With([](ArpFields& f) { f.op = 3; })),
       LinkFrame::Kind::Other, ""},
      // A longer frame (Ethernet's padding) is read as far as ARP goes.
      {"Padded", [] {
         Bytes b = Arp({});
         b.insert(b.end(), 18, 0);
         return b;
       }(),
       LinkFrame::Kind::Claim, "192.0.2.1 00:00:5e:00:01:0a reply"},
      {"TokenRing", Arp(With([](ArpFields& f) { f.hardware = 6; })),
       LinkFrame::Kind::Malformed, "bad-hardware"},
      {"NotIpv4", Arp(With([](ArpFields& f) { f.protocol = 0x86dd; })),
       LinkFrame::Kind::Malformed, "bad-hardware"},
      {"HardwareLength8", Arp(With([](ArpFields& f) {
         f.hardwareLength = 8;
       })),
       LinkFrame::Kind::Malformed, "bad-hardware"},
      {"ProtocolLength16", Arp(With([](ArpFields& f) {
         f.protocolLength = 16;
       })),
       LinkFrame::Kind::Malformed, "bad-hardware"},
      {"CutInTheTargetAddress", [] {
         Bytes b = Arp({});
         b.pop_back();
         return b;
       }(),
       LinkFrame::Kind::Malformed, "too-short"},
  };
}

class ArpForms : public ::testing::TestWithParam<ArpCase> {};

TEST_P(ArpForms, AreClaimsOrPassedOverOrRejected) {
  const ArpCase& c = GetParam();
  LinkFrame out;
  DecodeArp(c.bytes.data(), c.bytes.size(), out);
  EXPECT_EQ(out.kind, c.kind);
  EXPECT_EQ(out.family, Family::Ipv4);
  EXPECT_EQ(Read(out), c.read);
}

INSTANTIATE_TEST_SUITE_P(All, ArpForms, ::testing::ValuesIn(Cases()),
                         [](const auto& i) { return i.param.name; });

// Each prefix in a buffer of its own size, for the sanitizer: a claim only
// from a whole message.
TEST(ArpDecoder, EveryPrefixIsRejectedOrWhole) {
  const Bytes whole = Arp({});
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + n);
    LinkFrame out;
    DecodeArp(cut.data(), cut.size(), out);
    EXPECT_EQ(out.kind, LinkFrame::Kind::Malformed) << "cut at " << n;
  }
}

}  // namespace
