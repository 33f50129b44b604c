// VRRP (versions 2 and 3, IPv4 and IPv6) and CARP advertisements as routers
// send them, each field as sent; every reason to reject one; the line
// between CARP and VRRP; and every prefix of every form.
#include "vrrp_decoder.h"

#include <gtest/gtest.h>

#include "carp_decoder.h"
#include "channel_decoder.h"
#include "glbp_forms.h"
#include "hsrp_decoder.h"
#include "vrrp_forms.h"

namespace {

using namespace standora;
using namespace testing_support;

const Bytes kV4Source{192, 0, 2, 2};
const Bytes kV4Group{224, 0, 0, 18};
const Bytes kV6Source{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
const Bytes kV6Group{0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12};
const Bytes kV6Address{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                       0,    0,    0,    0,    0, 0, 0, 1};

IpHeaderFacts Ip(Family family, std::uint8_t hopLimit = 255) {
  IpHeaderFacts ip;
  ip.family = family;
  ip.hopLimit = hopLimit;
  const bool v4 = family == Family::Ipv4;
  ip.source = v4 ? IpAddress::V4(kV4Source.data())
                 : IpAddress::V6(kV6Source.data());
  ip.destination = v4 ? IpAddress::V4(kV4Group.data())
                      : IpAddress::V6(kV6Group.data());
  return ip;
}

VrrpFields V3(Family family) {
  VrrpFields f;
  if (family == Family::Ipv6) {
    f.source = kV6Source;
    f.destination = kV6Group;
    f.addresses = {Bytes(kV6Source.begin(), kV6Source.end() - 1), kV6Address};
    f.addresses[0].push_back(1);  // fe80::1
  }
  return f;
}

VrrpFields V2(std::uint8_t authType = 0) {
  VrrpFields f;
  f.version = 2;
  f.interval = 1;
  f.authType = authType;
  return f;
}

template <typename Fields, typename F>
Fields With(Fields f, F change) {
  change(f);
  return f;
}

struct FormCase {
  const char* name;
  Bytes bytes;
  Family family;
  // As one line: protocol version group priority opcode hello/hold
  // addresses auth, and what only some forms have.
  std::string fields;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

std::string Fields(const HelloRecord& h) {
  std::string s = std::string(ProtocolName(h.protocol)) + " v" +
                  std::to_string(h.version) + " group " +
                  std::to_string(h.group) + " priority " +
                  std::to_string(h.priority) + " " + OpCodeName(h.opcode) +
                  " " + StateName(h.state) + " " + std::to_string(h.helloMs) +
                  "/" + std::to_string(h.holdMs) + " ms " + ToText(h.virtualIp);
  for (const IpAddress& a : h.moreVirtualIps) s += "," + ToText(a);
  s += std::string(" auth ") + AuthKindName(h.auth.kind);
  if (h.auth.kind == AuthKind::Text) s += " \"" + h.auth.text + "\"";
  if (h.auth.kind == AuthKind::Md5) s += " key " + std::to_string(h.auth.keyId);
  if (h.protocol == Protocol::Carp) {
    s += " skew " + std::to_string(h.skew) + " demotion " +
         std::to_string(h.demotion);
  }
  if (h.checksumVariant) s += " without pseudo-header";
  return s;
}

std::vector<FormCase> FormCases() {
  const auto v4 = Family::Ipv4, v6 = Family::Ipv6;
  return {
      {"V3Ipv4", Vrrp(V3(v4)), v4,
       // 3 intervals and (256 - 100) / 256 of one.
       "vrrp v3 group 10 priority 100 hello active 1000/3609 ms 192.0.2.1 "
       "auth none"},
      {"V3Ipv4WithoutPseudoHeader",
       Vrrp(With(V3(v4), [](auto& f) { f.sum = Sum::WithoutPseudoHeader; })),
       v4,
       "vrrp v3 group 10 priority 100 hello active 1000/3609 ms 192.0.2.1 "
       "auth none without pseudo-header"},
      {"V3Ipv6TwoAddresses", Vrrp(V3(v6)), v6,
       "vrrp v3 group 10 priority 100 hello active 1000/3609 ms "
       "fe80::1,2001:db8::1 auth none"},
      {"V3CentisecondsAndTheOwner", Vrrp(With(V3(v4), [](auto& f) {
         f.interval = 35;  // 350 ms
         f.priority = 255;
         f.vrid = 255;
       })),
       v4,
       "vrrp v3 group 255 priority 255 hello active 350/1051 ms 192.0.2.1 "
       "auth none"},
      {"V2ThreeAddresses", Vrrp(With(V2(), [](auto& f) {
         f.addresses = {{10, 0, 0, 1}, {10, 0, 0, 2}, {10, 0, 0, 3}};
       })),
       v4,
       "vrrp v2 group 10 priority 100 hello active 1000/3609 ms "
       "10.0.0.1,10.0.0.2,10.0.0.3 auth none"},
      {"V2Text", Vrrp(With(V2(1), [](auto& f) { f.authText = "s3cret"; })),
       v4,
       "vrrp v2 group 10 priority 100 hello active 1000/3609 ms 192.0.2.1 "
       "auth text \"s3cret\""},
      {"V2TextEveryByte",
       Vrrp(With(V2(1), [](auto& f) { f.authText = "\"\\\x01\xe4\xff" "abc"; })),
       v4,
       "vrrp v2 group 10 priority 100 hello active 1000/3609 ms 192.0.2.1 "
       "auth text \"\"\\\x01\xe4\xff" "abc\""},
      {"V2AuthenticationHeader", Vrrp(V2(2)), v4,
       "vrrp v2 group 10 priority 100 hello active 1000/3609 ms 192.0.2.1 "
       "auth ah"},
      {"V2Md5Block", Vrrp(With(V2(254), [](auto& f) {
         f.md5Block = true;
         f.keyId = 0x01020304;
       })),
       v4,
       "vrrp v2 group 10 priority 100 hello active 1000/3609 ms 192.0.2.1 "
       "auth md5 key 16909060"},
      // The master leaving: priority 0.
      {"V2PriorityZeroIsAResign",
       Vrrp(With(V2(), [](auto& f) { f.priority = 0; })), v4,
       "vrrp v2 group 10 priority 0 resign active 1000/4000 ms 192.0.2.1 "
       "auth none"},
      // 36 bytes like CARP, but five addresses: VRRP.
      {"V2OfCarpsSizeIsVrrp", Vrrp(With(V2(), [](auto& f) {
         f.addresses = {{10, 0, 0, 1}, {10, 0, 0, 2}, {10, 0, 0, 3},
                        {10, 0, 0, 4}, {10, 0, 0, 5}};
       })),
       v4,
       "vrrp v2 group 10 priority 100 hello active 1000/3609 ms "
       "10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,10.0.0.5 auth none"},
      {"CarpIpv4", Carp({7, 100, 7, 3, 1, false}), v4,
       // 1 s + 100/256 s, and three of those.
       "carp v2 group 7 priority 0 hello active 1390/4171 ms 0.0.0.0 auth "
       "none skew 100 demotion 3"},
      {"CarpIpv6", Carp({200, 0, 7, 0, 3, false}), v6,
       "carp v2 group 200 priority 0 hello active 3000/9000 ms :: auth none "
       "skew 0 demotion 0"},
  };
}

class AdvertisementForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(AdvertisementForms, EveryFieldAsSent) {
  const FormCase& c = GetParam();
  DecodedPacket out;
  DecodeProtocol112(c.bytes.data(), c.bytes.size(), Ip(c.family), out);
  ASSERT_EQ(out.kind, DecodedPacket::Kind::Hellos)
      << MalformedName(out.reason);
  ASSERT_EQ(out.hellos.size(), 1u);
  EXPECT_EQ(Fields(out.hellos[0]), c.fields);
  EXPECT_EQ(out.hellos[0].virtualIp.family, c.family);
  EXPECT_FALSE(out.hellos[0].hasIdentifier);
}

INSTANTIATE_TEST_SUITE_P(All, AdvertisementForms,
                         ::testing::ValuesIn(FormCases()),
                         [](const auto& i) { return i.param.name; });

struct RejectCase {
  const char* name;
  Bytes bytes;
  IpHeaderFacts ip;
  Malformed reason;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

std::vector<RejectCase> RejectCases() {
  const auto v4 = Family::Ipv4, v6 = Family::Ipv6;
  return {
      // Routed here from elsewhere, or forged: whatever it says.
      {"Ttl254", Vrrp(V3(v4)), Ip(v4, 254), Malformed::HopLimit},
      {"HopLimit1", Vrrp(V3(v6)), Ip(v6, 1), Malformed::HopLimit},
      {"CarpTtl254", Carp({}), Ip(v4, 254), Malformed::HopLimit},
      {"TooShort", Bytes{0x31, 10, 100, 1, 0, 100, 0}, Ip(v4),
       Malformed::TooShort},
      {"Version4", Vrrp(With(V3(v4), [](auto& f) { f.version = 4; })), Ip(v4),
       Malformed::BadVersion},
      {"Version1", Vrrp(With(V3(v4), [](auto& f) { f.version = 1; })), Ip(v4),
       Malformed::BadVersion},
      {"NotAnAdvertisement", Vrrp(With(V3(v4), [](auto& f) { f.type = 2; })),
       Ip(v4), Malformed::BadType},
      {"Version2OverIpv6", Vrrp(V2()), Ip(v6), Malformed::FamilyMismatch},
      {"Vrid0", Vrrp(With(V3(v4), [](auto& f) { f.vrid = 0; })), Ip(v4),
       Malformed::GroupRange},
      {"CountPastTheEnd", Vrrp(With(V3(v4), [](auto& f) { f.count = 3; })),
       Ip(v4), Malformed::AddressCount},
      // Version 3 IPv4 addresses read as IPv6 ones run past the end.
      {"Ipv4AddressesUnderIpv6", Vrrp(V3(v4)), Ip(v6),
       Malformed::AddressCount},
      {"V3WrongChecksum",
       Vrrp(With(V3(v4), [](auto& f) { f.sum = Sum::Wrong; })), Ip(v4),
       Malformed::BadChecksum},
      // Leaving the pseudo-header out is an old IPv4 habit only.
      {"V3Ipv6WithoutPseudoHeader",
       Vrrp(With(V3(v6), [](auto& f) { f.sum = Sum::WithoutPseudoHeader; })),
       Ip(v6), Malformed::BadChecksum},
      {"V3ChecksumForOtherAddresses", Vrrp(V3(v4)),
       [] {
         IpHeaderFacts ip = Ip(Family::Ipv4);
         ip.source.bytes[3] = 99;
         return ip;
       }(),
       Malformed::BadChecksum},
      {"V2WrongChecksum", Vrrp(With(V2(), [](auto& f) { f.sum = Sum::Wrong; })),
       Ip(v4), Malformed::BadChecksum},
      {"CarpWrongChecksum", Carp({7, 0, 7, 0, 1, true}), Ip(v4),
       Malformed::BadChecksum},
      {"V2UnknownAuthType", Vrrp(V2(3)), Ip(v4), Malformed::BadAuthType},
      {"V2Md5WithoutItsBlock", Vrrp(V2(254)), Ip(v4), Malformed::TlvOverrun},
      // CARP's size and start, but another authentication length: not
      // CARP, and as VRRP its six addresses run past the end.
      {"CarpWithAnotherAuthLengthIsNotCarp", Carp({7, 0, 6, 0, 1, false}),
       Ip(v4), Malformed::AddressCount},
  };
}

class AdvertisementRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(AdvertisementRejects, WithItsReasonAndNothingTaken) {
  const RejectCase& c = GetParam();
  DecodedPacket out;
  DecodeProtocol112(c.bytes.data(), c.bytes.size(), c.ip, out);
  EXPECT_EQ(out.kind, DecodedPacket::Kind::Malformed);
  EXPECT_EQ(MalformedName(out.reason), std::string(MalformedName(c.reason)));
  EXPECT_TRUE(out.hellos.empty());
}

INSTANTIATE_TEST_SUITE_P(All, AdvertisementRejects,
                         ::testing::ValuesIn(RejectCases()),
                         [](const auto& i) { return i.param.name; });

// Cut anywhere, no form is taken for a hello, and nothing is read past the
// cut (each prefix in a buffer of its own size, for the sanitizer).
TEST(AdvertisementDecoder, EveryPrefixOfEveryFormIsRejected) {
  for (const FormCase& c : FormCases()) {
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(n));
      const std::vector<std::uint8_t> cut(c.bytes.begin(),
                                          c.bytes.begin() + n);
      DecodedPacket out;
      DecodeProtocol112(cut.data(), cut.size(), Ip(c.family), out);
      EXPECT_EQ(out.kind, DecodedPacket::Kind::Malformed);
    }
  }
}

// Every field of a record, whatever its protocol uses.
std::string Everything(const HelloRecord& h) {
  return Fields(h) + " | skew " + std::to_string(h.skew) + " demotion " +
         std::to_string(h.demotion) + " id " +
         (h.hasIdentifier ? IdentifierText(h.identifier) : "-") + " key " +
         std::to_string(h.auth.keyId) + " text \"" + h.auth.text + "\"" +
         (h.checksumVariant ? " variant" : "") + " code " +
         std::to_string(h.stateCode) + " redirect " +
         std::to_string(h.redirectS) + " timeout " +
         std::to_string(h.forwarderTimeoutS) + " forwarders " +
         std::to_string(h.forwarders.size());
}

// One datagram of each protocol, as the listeners hand them over.
struct Heard {
  const char* name;
  Bytes bytes;
  Channel channel;
  Family family;
};

void Decode(const Heard& d, DecodedPacket& out) {
  DecodeOnChannel(d.channel, d.bytes.data(), d.bytes.size(), Ip(d.family),
                  out);
}

// The listeners decode every protocol into one packet, its records filled
// again in place: a record keeps nothing of the datagram before, whatever
// protocol either was (an HSRP hello after a CARP advertisement is HSRP's,
// with no skew, no addresses and no identifier of the one before; and one
// after a GLBP message has no forwarders).
TEST(AdvertisementDecoder, AReusedRecordKeepsNothingFromTheLast) {
  V1Fields v1;
  v1.auth = "s3cret";
  V2Fields v2;
  v2.identifier = {0, 0, 0x0c, 0x9f, 0xf0, 7};
  CarpFields carp;
  carp.skew = 20;
  carp.demotion = 3;
  const std::vector<Heard> heard = {
      {"hsrp v1", V1(v1), Channel::V1Ipv4, Family::Ipv4},
      {"hsrp v2", GroupStateTlv(v2), Channel::V2Ipv4, Family::Ipv4},
      {"glbp", Glbp(With(GlbpRouter(2), [](GlbpFields& f) {
         f.state = 1;  // kept as its code
         f.authType = 3;
         f.authData = {0, 0, 0, 9};
       })), Channel::GlbpIpv4, Family::Ipv4},
      {"vrrp v2", Vrrp(With(V2(1), [](auto& f) {
         f.authText = "s3cret";
         f.addresses = {{10, 0, 0, 1}, {10, 0, 0, 2}};
       })), Channel::Ip112Ipv4, Family::Ipv4},
      {"vrrp v3 ipv6", Vrrp(V3(Family::Ipv6)), Channel::Ip112Ipv6,
       Family::Ipv6},
      {"vrrp v3 variant",
       Vrrp(With(V3(Family::Ipv4),
                 [](auto& f) { f.sum = Sum::WithoutPseudoHeader; })),
       Channel::Ip112Ipv4, Family::Ipv4},
      {"carp", Carp(carp), Channel::Ip112Ipv4, Family::Ipv4},
  };
  for (const Heard& before : heard) {
    for (const Heard& now : heard) {
      SCOPED_TRACE(std::string(now.name) + " after " + before.name);
      DecodedPacket fresh, reused;
      Decode(now, fresh);
      ASSERT_EQ(fresh.kind, DecodedPacket::Kind::Hellos);
      Decode(before, reused);
      Decode(now, reused);
      EXPECT_EQ(reused.protocol, fresh.protocol);
      ASSERT_EQ(reused.hellos.size(), fresh.hellos.size());
      for (std::size_t i = 0; i < fresh.hellos.size(); ++i) {
        EXPECT_EQ(Everything(reused.hellos[i]), Everything(fresh.hellos[i]));
      }
    }
  }
}

}  // namespace
