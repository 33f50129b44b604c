// GLBP messages as routers send them, each field as sent; every reason to
// reject one; and every prefix of every form.
#include "glbp_decoder.h"

#include <gtest/gtest.h>

#include "glbp_forms.h"

namespace {

using namespace standora;
using namespace testing_support;

const Bytes kV6Address{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

template <typename F>
GlbpFields With(GlbpFields f, F change) {
  change(f);
  return f;
}

// Every field of the record that GLBP fills, as one line.
std::string Fields(const HelloRecord& h) {
  std::string s = std::string(ProtocolName(h.protocol)) + " v" +
                  std::to_string(h.version) + " group " +
                  std::to_string(h.group) + " id " +
                  IdentifierText(h.identifier) + " ";
  if (h.forwardersOnly) {
    s += std::string("forwarders only (") + FamilyName(h.virtualIp.family) +
         ")";
  } else {
    s += RoleText(h.protocol, h.state, h.opcode, h.stateCode) + " priority " +
         std::to_string(h.priority) + " " + std::to_string(h.helloMs) + "/" +
         std::to_string(h.holdMs) + " ms redirect " +
         std::to_string(h.redirectS) + " timeout " +
         std::to_string(h.forwarderTimeoutS) + " " + ToText(h.virtualIp);
  }
  s += std::string(" auth ") + AuthKindName(h.auth.kind);
  if (h.auth.kind == AuthKind::Text) s += " \"" + h.auth.text + "\"";
  if (h.auth.kind == AuthKind::Md5) s += " key " + std::to_string(h.auth.keyId);
  for (const ForwarderReport& f : h.forwarders) {
    s += " | " + std::to_string(f.number) + " " + ForwarderStateText(f.state) +
         " " + IdentifierText(f.mac) + " p" + std::to_string(f.priority) +
         " w" + std::to_string(f.weight);
  }
  return s;
}

struct FormCase {
  const char* name;
  Bytes bytes;
  Channel channel;
  std::string fields;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

std::vector<FormCase> FormCases() {
  const auto v4 = Channel::GlbpIpv4, v6 = Channel::GlbpIpv6;
  return {
      {"HelloOnly", Glbp({}), v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      {"TheGatewayOfFourForwarders", Glbp(GlbpRouter(1, 1023)), v4,
       "glbp v1 group 1023 id 52:54:00:00:00:01 active priority 110 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"
       " | 1 active 00:07:b4:00:ff:01 p167 w100"
       " | 2 active 00:07:b4:00:ff:02 p167 w100"
       " | 3 listen 00:07:b4:00:ff:03 p135 w100"
       " | 4 listen 00:07:b4:00:ff:04 p135 w100"},
      {"StandbyEveryStateCode",
       Glbp(With(GlbpRouter(2), [](auto& f) {
         f.forwarders.resize(1);
         f.forwarders[0].state = 2;  // no state the decoder names
         f.forwarders[0].weight = 0;
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:02 standby priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"
       " | 1 code 2 00:07:b4:00:01:01 p135 w0"},
      {"ListenAndSpeak", Glbp(With({}, [](auto& f) { f.state = 4; })), v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 listen priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      {"AnUnknownGatewayStateKeptAsItsCode",
       Glbp(With({}, [](auto& f) { f.state = 1; })), v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 code 1 priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      {"Ipv6", Glbp(With({}, [](auto& f) {
         f.addressType = 2;
         f.address = kV6Address;
         f.helloMs = 250;
         f.holdMs = 750;
       })),
       v6,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "250/750 ms redirect 600 timeout 14400 fe80::1 auth none"},
      // A router that has not learned the address yet sends none.
      {"NoAddressYet", Glbp(With({}, [](auto& f) { f.address.clear(); })), v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 0.0.0.0 auth none"},
      {"Text", Glbp(With({}, [](auto& f) {
         f.authType = 1;
         f.authData = {'s', '3', 'c', 'r', 'e', 't', 0, 0};
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth text "
       "\"s3cret\""},
      // Every byte kept, none cut: a text longer than HSRP's eight.
      {"TextEveryByte", Glbp(With({}, [](auto& f) {
         f.authType = 1;
         f.authData = {'<', 'b', '>', 0x01, 0xe4, 0xff, 'a', 'b', 'c', 'd',
                       'e', 'f'};
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth text "
       "\"<b>\x01\xe4\xff" "abcdef\""},
      {"Md5String", Glbp(With({}, [](auto& f) {
         f.authType = 2;
         f.authData = Bytes(16, 0xab);
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth md5 key 0"},
      {"Md5KeyChain", Glbp(With({}, [](auto& f) {
         f.authType = 3;
         f.authData = {0, 0, 0, 7};
         f.authData.insert(f.authData.end(), 16, 0xcd);
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth md5 key 7"},
      {"NoAuthenticationTlv", Glbp(With({}, [](auto& f) { f.authType = 0; })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      // Another TLV type is passed over by its length; a second hello too.
      {"UnknownTlvsPassedOver", Glbp(With({}, [](auto& f) {
         f.trailer = {9, 5, 1, 2, 3, 1, 28, 0, 8, 0, 50};
         f.trailer.insert(f.trailer.end(), 22, 0);
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      // A gateway that gives its role up sends priority 0; a router in
      // another state with priority 0 gives nothing up.
      {"ActiveWithPriorityZeroResigns", Glbp(With({}, [](auto& f) {
         f.priority = 0;
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 resigned priority 0 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      {"StandbyWithPriorityZero", Glbp(With({}, [](auto& f) {
         f.state = 16;
         f.priority = 0;
       })),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 standby priority 0 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"},
      // What a router sends the moment it takes a forwarder over: its
      // authentication and the forwarder, no hello.
      {"ForwardersAlone", Glbp(With({}, [](auto& f) {
         f.hello = false;
         f.authType = 1;
         f.authData = {'s', '3', 'c', 'r', 'e', 't', 0, 0};
         GlbpForwarderFields fw;
         fw.number = 2;
         fw.mac[5] = 2;
         f.forwarders = {fw};
       })),
       v6,
       "glbp v1 group 1 id 52:54:00:00:00:01 forwarders only (ipv6) auth "
       "text \"s3cret\" | 2 active 00:07:b4:00:01:02 p167 w100"},
      // The hello after the forwarders, and a hello TLV with room to spare.
      {"HelloLastAndLonger", [] {
         GlbpFields f = GlbpRouter(1);
         f.hello = false;
         Bytes b = Glbp(f);
         GlbpFields h;
         h.helloLength = 30;
         Bytes hello = Glbp(h);
         hello.insert(hello.end(), 2, 0);
         b.insert(b.end(), hello.begin() + 12, hello.end());
         return b;
       }(),
       v4,
       "glbp v1 group 1 id 52:54:00:00:00:01 active priority 100 "
       "3000/10000 ms redirect 600 timeout 14400 10.0.0.1 auth none"
       " | 1 active 00:07:b4:00:01:01 p167 w100"
       " | 2 active 00:07:b4:00:01:02 p167 w100"
       " | 3 listen 00:07:b4:00:01:03 p135 w100"
       " | 4 listen 00:07:b4:00:01:04 p135 w100"},
  };
}

class GlbpForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(GlbpForms, EveryFieldAsSent) {
  const FormCase& c = GetParam();
  DecodedPacket out;
  DecodeGlbpPacket(c.bytes.data(), c.bytes.size(), c.channel, out);
  ASSERT_EQ(out.kind, DecodedPacket::Kind::Hellos)
      << MalformedName(out.reason);
  ASSERT_EQ(out.hellos.size(), 1u);
  EXPECT_EQ(out.protocol, Protocol::Glbp);
  EXPECT_EQ(Fields(out.hellos[0]), c.fields);
  EXPECT_EQ(out.hellos[0].virtualIp.family, ChannelFamily(c.channel));
  EXPECT_TRUE(out.hellos[0].hasIdentifier);
}

INSTANTIATE_TEST_SUITE_P(All, GlbpForms, ::testing::ValuesIn(FormCases()),
                         [](const auto& i) { return i.param.name; });

struct RejectCase {
  const char* name;
  Bytes bytes;
  Channel channel;
  Malformed reason;
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

std::vector<RejectCase> RejectCases() {
  const auto v4 = Channel::GlbpIpv4, v6 = Channel::GlbpIpv6;
  GlbpForwarderFields shortForwarder;
  shortForwarder.length = 19;
  return {
      {"ShorterThanTheHeader", Bytes{1, 0, 0, 1, 0, 0, 0x52, 0x54, 0, 0, 0},
       v4, Malformed::TooShort},
      {"Version2", Glbp(With({}, [](auto& f) { f.version = 2; })), v4,
       Malformed::BadVersion},
      {"OnHsrpsChannel", Glbp({}), Channel::V2Ipv4, Malformed::WrongChannel},
      {"NoHello", Glbp(With({}, [](auto& f) { f.hello = false; })), v4,
       Malformed::NoGroupState},
      {"AuthenticationAlone", Glbp(With({}, [](auto& f) {
         f.hello = false;
         f.authType = 0;
       })),
       v4, Malformed::NoGroupState},
      // A length that counts less than its own two bytes would never end.
      {"TlvLengthZero", Glbp(With({}, [](auto& f) { f.trailer = {9, 0}; })),
       v4, Malformed::TlvLength},
      {"TlvLengthOne", Glbp(With({}, [](auto& f) { f.trailer = {9, 1, 0}; })),
       v4, Malformed::TlvLength},
      {"OneByteOfATlv", Glbp(With({}, [](auto& f) { f.trailer = {2}; })), v4,
       Malformed::TlvOverrun},
      {"TlvPastTheEnd",
       Glbp(With({}, [](auto& f) { f.trailer = {9, 10, 1, 2, 3}; })), v4,
       Malformed::TlvOverrun},
      {"HelloPastTheEnd", [] {
         Bytes b = Glbp({});
         b.pop_back();
         return b;
       }(),
       v4, Malformed::TlvOverrun},
      {"HelloTooShortForItsFields",
       Glbp(With({}, [](auto& f) {
         f.helloLength = 23;
         f.address.clear();
         f.trailer = Bytes(0);
       })),
       v4, Malformed::TlvLength},
      {"AddressLengthPastTheHello",
       Glbp(With({}, [](auto& f) { f.addressLength = 16; })), v4,
       Malformed::TlvLength},
      {"Ipv4TypeSixteenBytes", Glbp(With({}, [](auto& f) {
         f.address = kV6Address;
       })),
       v4, Malformed::AddressLength},
      {"Ipv6TypeFourBytes", Glbp(With({}, [](auto& f) {
         f.addressType = 2;
       })),
       v6, Malformed::AddressLength},
      {"AddressTypeThree", Glbp(With({}, [](auto& f) { f.addressType = 3; })),
       v4, Malformed::BadIpVersion},
      {"Ipv4AddressOnIpv6", Glbp({}), v6, Malformed::FamilyMismatch},
      {"Ipv6AddressOnIpv4", Glbp(With({}, [](auto& f) {
         f.addressType = 2;
         f.address = kV6Address;
       })),
       v4, Malformed::FamilyMismatch},
      {"ForwarderTooShort",
       Glbp(With({}, [&](auto& f) {
         f.forwarders = {shortForwarder};
         f.trailer = Bytes{0};  // the byte the short length leaves over
       })),
       v4, Malformed::TlvLength},
      {"AuthDataPastItsTlv", [] {
         Bytes b = Glbp(With({}, [](auto& f) {
           f.authType = 1;
           f.authData = {'a', 'b', 'c', 'd'};
         }));
         b[12 + 3] = 5;  // one more than the TLV holds
         return b;
       }(),
       v4, Malformed::TlvLength},
      {"KeyChainWithoutItsKeyIndex", Glbp(With({}, [](auto& f) {
         f.authType = 3;
         f.authData = {0, 0, 7};
       })),
       v4, Malformed::TlvLength},
      // A group has four forwarders at most, each reported once.
      {"ForwarderFive", Glbp(With(GlbpRouter(1), [](auto& f) {
         f.forwarders[3].number = 5;
       })),
       v4, Malformed::BadForwarder},
      {"ForwarderZero", Glbp(With(GlbpRouter(1), [](auto& f) {
         f.forwarders[0].number = 0;
       })),
       v4, Malformed::BadForwarder},
      {"AForwarderTwice", Glbp(With(GlbpRouter(1), [](auto& f) {
         f.forwarders[3].number = 1;
       })),
       v4, Malformed::BadForwarder},
      {"AuthTypeFour", Glbp(With({}, [](auto& f) { f.authType = 4; })), v4,
       Malformed::BadAuthType},
      {"ASecondHelloTooShort",
       Glbp(With({}, [](auto& f) { f.trailer = {1, 4, 0, 32}; })), v4,
       Malformed::TlvLength},
  };
}

class GlbpRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(GlbpRejects, WithItsReasonAndNothingTaken) {
  const RejectCase& c = GetParam();
  DecodedPacket out;
  DecodeGlbpPacket(c.bytes.data(), c.bytes.size(), c.channel, out);
  EXPECT_EQ(out.kind, DecodedPacket::Kind::Malformed);
  EXPECT_EQ(MalformedName(out.reason), std::string(MalformedName(c.reason)));
  EXPECT_TRUE(out.hellos.empty());
}

INSTANTIATE_TEST_SUITE_P(All, GlbpRejects, ::testing::ValuesIn(RejectCases()),
                         [](const auto& i) { return i.param.name; });

// Cut inside its header or a TLV, no form is taken for a hello, and nothing
// is read past the cut (each prefix in a buffer of its own size, for the
// sanitizer). A cut between TLVs leaves a whole message of fewer TLVs.
TEST(GlbpDecoder, EveryPrefixIsRejectedOrWholeTlvs) {
  for (const FormCase& c : FormCases()) {
    // Where the form's TLVs end, walking their lengths.
    std::vector<std::size_t> ends;
    for (std::size_t at = 12; at + 1 < c.bytes.size(); at += c.bytes[at + 1]) {
      ends.push_back(at + c.bytes[at + 1]);
    }
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(n));
      const std::vector<std::uint8_t> cut(c.bytes.begin(),
                                          c.bytes.begin() + n);
      DecodedPacket out;
      DecodeGlbpPacket(cut.data(), cut.size(), c.channel, out);
      if (std::find(ends.begin(), ends.end(), n) == ends.end()) {
        EXPECT_EQ(out.kind, DecodedPacket::Kind::Malformed);
      }
    }
  }
}

}  // namespace
