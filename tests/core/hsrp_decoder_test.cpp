// The decoder over every form routers send and every way a datagram can
// break its form.
#include "hsrp_decoder.h"

#include <gtest/gtest.h>

#include "hsrp_forms.h"

namespace {

using namespace standora;
using namespace testing_support;

DecodedPacket Decode(const Bytes& b, Channel channel) {
  DecodedPacket p;
  // Decoded from a copy of exactly its length, so a read past the end is
  // caught by AddressSanitizer in the sanitized build.
  const std::vector<std::uint8_t> exact(b.begin(), b.end());
  DecodeHsrpPacket(exact.empty() ? nullptr : exact.data(), exact.size(),
                   channel, p);
  return p;
}

// ---- well-formed datagrams: what each field becomes ----

struct FormCase {
  const char* name;
  Bytes bytes;
  Channel channel;
  HelloRecord want;

  friend void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }
};

HelloRecord Want(std::uint8_t version, OpCode op, RouterState state,
                 std::uint16_t group, std::uint32_t priority,
                 std::uint32_t helloMs, std::uint32_t holdMs, IpAddress vip,
                 Authentication auth) {
  HelloRecord h;
  h.version = version;
  h.opcode = op;
  h.state = state;
  h.group = group;
  h.priority = priority;
  h.helloMs = helloMs;
  h.holdMs = holdMs;
  h.virtualIp = vip;
  h.auth = std::move(auth);
  return h;
}

Authentication Text(const std::string& t) { return {AuthKind::Text, t, 0}; }
Authentication Md5(std::uint32_t key) { return {AuthKind::Md5, "", key}; }

const std::uint8_t kVip4[] = {192, 168, 7, 1};
const std::array<std::uint8_t, 16> kVip6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0,
                                            0,    0,    0,    0,    0, 0, 0, 1};

std::vector<FormCase> FormCases() {
  V1Fields standby;
  standby.state = 8;
  standby.priority = 90;
  standby.group = 255;
  standby.helloS = 1;
  standby.holdS = 4;
  standby.auth = "abcdefgh";  // all eight bytes, no zero
  standby.vip = {192, 168, 7, 1};

  V1Fields coup;
  coup.opcode = 1;

  V1Fields resign;
  resign.opcode = 2;
  resign.state = 4;
  resign.auth = "";

  V2Fields v2;
  v2.group = 4095;
  v2.priority = 0x01020304;
  v2.helloMs = 250;
  v2.holdMs = 750;
  v2.vip = {192, 168, 7, 1};

  V2Fields v6 = v2;
  v6.ipVersion = 6;
  v6.state = 5;
  v6.opcode = 1;
  v6.vip = kVip6;

  const IpAddress vip10 = IpAddress::V4(V1Fields().vip.data());
  return {
      {"v1_active_hello", V1(V1Fields()), Channel::V1Ipv4,
       Want(1, OpCode::Hello, RouterState::Active, 1, 100, 3000, 10000, vip10,
            Text("cisco"))},
      {"v1_standby_all_fields", V1(standby), Channel::V1Ipv4,
       Want(1, OpCode::Hello, RouterState::Standby, 255, 90, 1000, 4000,
            IpAddress::V4(kVip4), Text("abcdefgh"))},
      {"v1_coup", V1(coup), Channel::V1Ipv4,
       Want(1, OpCode::Coup, RouterState::Active, 1, 100, 3000, 10000, vip10,
            Text("cisco"))},
      {"v1_resign_no_auth", V1(resign), Channel::V1Ipv4,
       Want(1, OpCode::Resign, RouterState::Speak, 1, 100, 3000, 10000, vip10,
            Authentication())},
      {"v1_md5", V1Md5(V1Fields(), 0xDEADBEEF), Channel::V1Ipv4,
       Want(1, OpCode::Hello, RouterState::Active, 1, 100, 3000, 10000, vip10,
            Md5(0xDEADBEEF))},
      // A trailing TLV of a kind not known is skipped.
      {"v1_md5_then_unknown_tlv",
       Concat({V1Md5(V1Fields(), 7), Bytes{9, 2, 0xFF, 0xFF}}), Channel::V1Ipv4,
       Want(1, OpCode::Hello, RouterState::Active, 1, 100, 3000, 10000, vip10,
            Md5(7))},
      {"v2_ipv4", GroupStateTlv(v2), Channel::V2Ipv4,
       Want(2, OpCode::Hello, RouterState::Active, 4095, 0x01020304, 250, 750,
            IpAddress::V4(kVip4), Authentication())},
      {"v2_ipv4_text_auth", Concat({GroupStateTlv(v2), TextAuthTlv("secret")}),
       Channel::V2Ipv4,
       Want(2, OpCode::Hello, RouterState::Active, 4095, 0x01020304, 250, 750,
            IpAddress::V4(kVip4), Text("secret"))},
      {"v2_ipv4_md5_and_interface_state",
       Concat({GroupStateTlv(v2), Md5Tlv(42), InterfaceStateTlv(1, 0)}),
       Channel::V2Ipv4,
       Want(2, OpCode::Hello, RouterState::Active, 4095, 0x01020304, 250, 750,
            IpAddress::V4(kVip4), Md5(42))},
      {"v2_ipv6_coup_standby", GroupStateTlv(v6), Channel::V2Ipv6,
       Want(2, OpCode::Coup, RouterState::Standby, 4095, 0x01020304, 250, 750,
            IpAddress::V6(kVip6.data()), Authentication())},
  };
}

class DecoderForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(DecoderForms, EveryFieldAsSent) {
  const FormCase& c = GetParam();
  const DecodedPacket p = Decode(c.bytes, c.channel);
  ASSERT_EQ(p.kind, DecodedPacket::Kind::Hellos) << MalformedName(p.reason);
  ASSERT_EQ(p.hellos.size(), 1u);
  const HelloRecord& h = p.hellos[0];
  EXPECT_EQ(h.version, c.want.version);
  EXPECT_EQ(p.version, c.want.version);
  EXPECT_EQ(h.opcode, c.want.opcode);
  EXPECT_EQ(h.state, c.want.state);
  EXPECT_EQ(h.group, c.want.group);
  EXPECT_EQ(h.priority, c.want.priority);
  EXPECT_EQ(h.helloMs, c.want.helloMs);
  EXPECT_EQ(h.holdMs, c.want.holdMs);
  EXPECT_EQ(ToText(h.virtualIp), ToText(c.want.virtualIp));
  EXPECT_EQ(h.virtualIp, c.want.virtualIp);
  EXPECT_EQ(h.auth.kind, c.want.auth.kind);
  EXPECT_EQ(h.auth.text, c.want.auth.text);
  EXPECT_EQ(h.auth.keyId, c.want.auth.keyId);
  EXPECT_EQ(h.hasIdentifier, c.want.version == 2);
  if (h.hasIdentifier) {
    EXPECT_EQ(IdentifierText(h.identifier), "00:00:0c:9f:f0:01");
  }
}

INSTANTIATE_TEST_SUITE_P(All, DecoderForms, ::testing::ValuesIn(FormCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Decoder, V1StatesMapToOneStateType) {
  const std::pair<std::uint8_t, RouterState> states[] = {
      {0, RouterState::Initial}, {1, RouterState::Learn},
      {2, RouterState::Listen},  {4, RouterState::Speak},
      {8, RouterState::Standby}, {16, RouterState::Active}};
  for (const auto& [code, state] : states) {
    V1Fields f;
    f.state = code;
    const DecodedPacket p = Decode(V1(f), Channel::V1Ipv4);
    ASSERT_EQ(p.kind, DecodedPacket::Kind::Hellos) << int(code);
    EXPECT_EQ(p.hellos[0].state, state) << int(code);
  }
  for (std::uint8_t code = 1; code <= 6; ++code) {
    V2Fields f;
    f.state = code;
    const DecodedPacket p = Decode(GroupStateTlv(f), Channel::V2Ipv4);
    ASSERT_EQ(p.kind, DecodedPacket::Kind::Hellos) << int(code);
    EXPECT_EQ(static_cast<int>(p.hellos[0].state), code - 1);
  }
}

TEST(Decoder, AdvertisementsNameNoGroup) {
  const DecodedPacket v1 = Decode(V1Advertise(3, 2), Channel::V1Ipv4);
  EXPECT_EQ(v1.kind, DecodedPacket::Kind::Advertise);
  EXPECT_TRUE(v1.hellos.empty());
  EXPECT_EQ(v1.interfaceState.activeGroups, 3);
  EXPECT_EQ(v1.interfaceState.passiveGroups, 2);

  const DecodedPacket v2 = Decode(InterfaceStateTlv(5, 1), Channel::V2Ipv4);
  EXPECT_EQ(v2.kind, DecodedPacket::Kind::Advertise);
  EXPECT_TRUE(v2.hellos.empty());
  EXPECT_EQ(v2.interfaceState.activeGroups, 5);
}

TEST(Decoder, V2CarriesSeveralGroupsEachWithItsOwnAuthentication) {
  V2Fields a, b;
  a.group = 10;
  b.group = 20;
  const DecodedPacket p = Decode(Concat({GroupStateTlv(a), TextAuthTlv("one"),
                                         GroupStateTlv(b), Md5Tlv(9)}),
                                 Channel::V2Ipv4);
  ASSERT_EQ(p.kind, DecodedPacket::Kind::Hellos);
  ASSERT_EQ(p.hellos.size(), 2u);
  EXPECT_EQ(p.hellos[0].group, 10);
  EXPECT_EQ(p.hellos[0].auth.text, "one");
  EXPECT_EQ(p.hellos[1].group, 20);
  EXPECT_EQ(p.hellos[1].auth.kind, AuthKind::Md5);
  EXPECT_EQ(p.hellos[1].auth.keyId, 9u);
}

TEST(Decoder, ReusedRecordKeepsNothingFromTheLastDatagram) {
  DecodedPacket p;
  const Bytes md5 = V1Md5(V1Fields(), 5);
  DecodeHsrpPacket(md5.data(), md5.size(), Channel::V1Ipv4, p);
  V1Fields plain;
  plain.auth = "";
  const Bytes b = V1(plain);
  DecodeHsrpPacket(b.data(), b.size(), Channel::V1Ipv4, p);
  ASSERT_EQ(p.hellos.size(), 1u);
  EXPECT_EQ(p.hellos[0].auth.kind, AuthKind::None);
  EXPECT_EQ(p.hellos[0].auth.keyId, 0u);
}

// ---- malformed datagrams: rejected whole, with their reason ----

struct BadCase {
  const char* name;
  Bytes bytes;
  Channel channel;
  Malformed reason;

  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

std::vector<BadCase> BadCases() {
  V1Fields badOp;
  badOp.opcode = 4;
  V1Fields badState;
  badState.state = 3;
  V2Fields v2;
  V2Fields badV2Version = v2;
  V2Fields badV2State = v2;
  badV2State.state = 7;
  V2Fields zeroV2State = v2;
  zeroV2State.state = 0;
  V2Fields badV2Op = v2;
  badV2Op.opcode = 3;
  V2Fields ip5 = v2;
  ip5.ipVersion = 5;
  V2Fields ip6 = v2;
  ip6.ipVersion = 6;
  V2Fields group4096 = v2;
  group4096.group = 4096;

  Bytes wrongVersion = GroupStateTlv(badV2Version);
  wrongVersion[2] = 1;
  Bytes shortGroupState = GroupStateTlv(v2);
  shortGroupState[1] = 39;
  shortGroupState.pop_back();
  Bytes longGroupState = GroupStateTlv(v2);
  longGroupState[1] = 41;
  longGroupState.push_back(0);
  Bytes v1BadVersion = V1(V1Fields());
  v1BadVersion[0] = 7;

  return {
      {"empty", {}, Channel::V1Ipv4, Malformed::TooShort},
      {"v1_one_byte", {0}, Channel::V1Ipv4, Malformed::TooShort},
      {"v1_19_bytes", Cut(V1(V1Fields()), 19), Channel::V1Ipv4,
       Malformed::TooShort},
      {"v1_advertise_15_bytes", Cut(V1Advertise(1, 1), 15), Channel::V1Ipv4,
       Malformed::TooShort},
      {"v1_opcode_4", V1(badOp), Channel::V1Ipv4, Malformed::BadOpCode},
      {"v1_state_3", V1(badState), Channel::V1Ipv4, Malformed::BadState},
      {"v1_version_7", v1BadVersion, Channel::V1Ipv4, Malformed::BadVersion},
      {"v1_md5_tlv_cut", Cut(V1Md5(V1Fields(), 1), 49), Channel::V1Ipv4,
       Malformed::TlvOverrun},
      {"v1_one_stray_byte", Concat({V1(V1Fields()), Bytes{4}}), Channel::V1Ipv4,
       Malformed::TlvOverrun},
      {"v1_md5_tlv_short", Concat({V1(V1Fields()), Bytes{4, 2, 1, 0}}),
       Channel::V1Ipv4, Malformed::TlvLength},
      {"v1_to_v2_group", V1(V1Fields()), Channel::V2Ipv4,
       Malformed::WrongChannel},
      {"v2_to_v1_group", GroupStateTlv(v2), Channel::V1Ipv4,
       Malformed::WrongChannel},
      {"v2_ipv4_to_ipv6_group", GroupStateTlv(v2), Channel::V2Ipv6,
       Malformed::WrongChannel},
      {"v2_ipv6_to_ipv4_group", GroupStateTlv(ip6), Channel::V2Ipv4,
       Malformed::WrongChannel},
      {"v2_group_state_cut", Cut(GroupStateTlv(v2), 41), Channel::V2Ipv4,
       Malformed::TlvOverrun},
      {"v2_header_only_type", Concat({GroupStateTlv(v2), Bytes{3}}),
       Channel::V2Ipv4, Malformed::TlvOverrun},
      {"v2_group_state_39", shortGroupState, Channel::V2Ipv4,
       Malformed::GroupStateLength},
      {"v2_group_state_41", longGroupState, Channel::V2Ipv4,
       Malformed::GroupStateLength},
      {"v2_version_1", wrongVersion, Channel::V2Ipv4, Malformed::BadVersion},
      {"v2_state_7", GroupStateTlv(badV2State), Channel::V2Ipv4,
       Malformed::BadState},
      {"v2_state_0", GroupStateTlv(zeroV2State), Channel::V2Ipv4,
       Malformed::BadState},
      {"v2_opcode_3", GroupStateTlv(badV2Op), Channel::V2Ipv4,
       Malformed::BadOpCode},
      {"v2_ip_version_5", GroupStateTlv(ip5), Channel::V2Ipv4,
       Malformed::BadIpVersion},
      {"v2_group_4096", GroupStateTlv(group4096), Channel::V2Ipv4,
       Malformed::GroupRange},
      {"v2_text_auth_7",
       Concat(
           {GroupStateTlv(v2), Bytes{3, 7, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}}),
       Channel::V2Ipv4, Malformed::TlvLength},
      {"v2_interface_state_2", Bytes{2, 2, 0, 1}, Channel::V2Ipv4,
       Malformed::TlvLength},
      {"v2_unknown_tlv_only", Bytes{9, 1, 0}, Channel::V2Ipv4,
       Malformed::NoGroupState},
      // A good group followed by a broken TLV: nothing is taken from it.
      {"v2_good_then_overrun", Concat({GroupStateTlv(v2), Bytes{9, 200, 1}}),
       Channel::V2Ipv4, Malformed::TlvOverrun},
  };
}

class DecoderRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecoderRejects, WithItsReasonAndNothingTaken) {
  const BadCase& c = GetParam();
  const DecodedPacket p = Decode(c.bytes, c.channel);
  EXPECT_EQ(p.kind, DecodedPacket::Kind::Malformed);
  EXPECT_STREQ(MalformedName(p.reason), MalformedName(c.reason));
  EXPECT_TRUE(p.hellos.empty());
  EXPECT_FALSE(p.hasInterfaceState);
}

INSTANTIATE_TEST_SUITE_P(All, DecoderRejects, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

// Every prefix of every valid form either decodes or is rejected; none is
// read past its end (the sanitized build checks the reads).
TEST(Decoder, EveryPrefixOfEveryFormIsSafe) {
  for (const FormCase& c : FormCases()) {
    for (std::size_t n = 0; n < c.bytes.size(); ++n) {
      const DecodedPacket p = Decode(Cut(c.bytes, n), c.channel);
      if (p.kind == DecodedPacket::Kind::Malformed) {
        EXPECT_NE(p.reason, Malformed::None) << c.name << " cut at " << n;
      }
    }
  }
}

}  // namespace
