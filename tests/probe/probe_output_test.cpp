// The probe's lines (JSON Lines and text) and its reading of captures made
// here with libpcap.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "event_feed.h"
#include "frames.h"
#include "json_lines.h"
#include "read_mode.h"
#include "text_lines.h"
#include "time_text.h"

namespace {

using nlohmann::json;
using namespace testing_support;

TEST(TimeText, Rfc3339InUtcWithMilliseconds) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1797083541123, "2026-12-12T13:52:21.123Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(probe::Rfc3339Utc(ms), text);
}

standora::HelloRecord TextHello(const std::string& auth) {
  standora::HelloRecord h;
  h.version = 1;
  h.state = standora::RouterState::Active;
  h.group = 7;
  h.priority = 110;
  h.helloMs = 3000;
  h.holdMs = 10000;
  const std::uint8_t vip[4] = {10, 0, 0, 1};
  h.virtualIp = standora::IpAddress::V4(vip);
  h.auth = {standora::AuthKind::Text, auth, 0};
  return h;
}

// Keeps the sequence numbers of the events written to it.
class SequenceSink : public probe::OutputSink {
 public:
  void Hello(std::int64_t, std::string_view, const standora::IpAddress&,
             const standora::HelloRecord&) override {}
  void Event(std::int64_t, const standora::Event& e) override {
    written.push_back(e.sequence);
  }
  void Group(std::int64_t, const standora::StandbyGroup&,
             std::int64_t) override {}
  void RouterAdvert(std::int64_t, std::string_view,
                    const standora::RouterAdvert&) override {}
  void DefaultRouters(std::int64_t, const std::vector<standora::DefaultRouter>&,
                      std::int64_t) override {}
  void Flush() override {}
  std::vector<std::uint64_t> written;
};

// Each hello from a new source is one router-appeared event.
void NewRouters(standora::GroupModel& model, int count, std::uint8_t& next) {
  for (int i = 0; i < count; ++i, ++next) {
    const std::uint8_t a[4] = {10, 0, 0, next};
    model.Heard("eth0", standora::IpAddress::V4(a), TextHello(""), 1000);
  }
}

TEST(EventFeed, WritesEachEventOnceAndCountsThoseThatFellOffTheBound) {
  standora::GroupLimits limits;
  limits.maxEvents = 4;
  standora::GroupModel model(limits);
  std::uint8_t next = 2;
  NewRouters(model, 1, next);  // before the feed began: not its to write
  SequenceSink sink;
  probe::EventFeed feed(model, sink, [](std::int64_t ms) { return ms; });
  const std::uint64_t start = model.nextSequence();

  NewRouters(model, 2, next);
  feed.Flush();
  feed.Flush();  // nothing new
  NewRouters(model, 1, next);
  feed.Flush();
  std::vector<std::uint64_t> expected = {start, start + 1, start + 2};
  ASSERT_GE(sink.written.size(), 3u);
  EXPECT_EQ(std::vector<std::uint64_t>(sink.written.begin(),
                                       sink.written.begin() + 3),
            expected);
  EXPECT_EQ(sink.written.size(), model.nextSequence() - start);
  EXPECT_EQ(feed.lost(), 0u);

  // More than the model keeps between two reads: the newest it kept are
  // written, the rest counted as lost, and none is written twice.
  const std::uint64_t before = model.nextSequence();
  const std::size_t writtenBefore = sink.written.size();
  NewRouters(model, 7, next);
  feed.Flush();
  const std::uint64_t happened = model.nextSequence() - before;
  ASSERT_GT(happened, limits.maxEvents);
  const std::vector<std::uint64_t> tail(sink.written.begin() + writtenBefore,
                                        sink.written.end());
  ASSERT_EQ(tail.size(), limits.maxEvents);
  for (std::size_t k = 0; k < tail.size(); ++k) {
    EXPECT_EQ(tail[k], model.nextSequence() - limits.maxEvents + k);
  }
  EXPECT_EQ(feed.lost(), happened - limits.maxEvents);
}

TEST(JsonLines, HelloCarriesEveryKeyAndTheTextByteForByte) {
  std::ostringstream out;
  probe::JsonLines lines(out);
  const std::string raw("a\"\\\x01\xe4\xff", 6);
  const std::uint8_t src[4] = {10, 0, 0, 2};
  lines.Hello(0, "eth0", standora::IpAddress::V4(src), TextHello(raw));
  const json o = json::parse(out.str());
  EXPECT_EQ(o["type"], "hello");
  EXPECT_EQ(o["time"], "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(o["interface"], "eth0");
  EXPECT_EQ(o["version"], 1);
  EXPECT_EQ(o["family"], "ipv4");
  EXPECT_EQ(o["group"], 7);
  EXPECT_EQ(o["source"], "10.0.0.2");
  EXPECT_EQ(o["state"], "active");
  EXPECT_EQ(o["opcode"], "hello");
  EXPECT_EQ(o["priority"], 110);
  EXPECT_EQ(o["hello_ms"], 3000);
  EXPECT_EQ(o["hold_ms"], 10000);
  EXPECT_EQ(o["virtual_ip"], "10.0.0.1");
  EXPECT_EQ(o["auth"]["kind"], "text");
  EXPECT_FALSE(o.contains("identifier"));
  // Every byte back, as the code point of its number.
  std::string back;
  const std::string text = o["auth"]["text"];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      back.push_back(static_cast<char>(c));
    } else {
      back.push_back(static_cast<char>(((c & 0x1F) << 6) | (text[++i] & 0x3F)));
    }
  }
  EXPECT_EQ(back, raw);
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_EQ(out.str().find('\n'), out.str().size() - 1) << "one line";
}

// A hello line as a general JSON builder makes it: every key, sorted, the
// authentication text's bytes as the characters of their numbers; VRRP's
// and CARP's interval (CARP's exactly, in 1/256 s steps) and addresses.
std::string ReferenceHelloLine(std::int64_t epochMs, const std::string& interface,
                               const standora::IpAddress& source,
                               const standora::HelloRecord& h) {
  std::string text;
  for (const unsigned char b : h.auth.text) {
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      text.push_back(static_cast<char>(0xC0 | (b >> 6)));
      text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  json auth{{"kind", standora::AuthKindName(h.auth.kind)}};
  if (h.auth.kind == standora::AuthKind::Text) auth["text"] = text;
  if (h.auth.kind == standora::AuthKind::Md5) auth["key_id"] = h.auth.keyId;
  const bool carp = h.protocol == standora::Protocol::Carp;
  json o{{"type", "hello"},
         {"time", probe::Rfc3339Utc(epochMs)},
         {"interface", interface},
         {"protocol", standora::ProtocolName(h.protocol)},
         {"version", h.version},
         {"family", standora::FamilyName(h.virtualIp.family)},
         {"group", h.group},
         {"source", standora::ToText(source)},
         {"state", standora::RoleName(h.protocol, h.state, h.opcode)},
         {"opcode", standora::OpCodeName(h.opcode)},
         {"priority", h.priority},
         {"hold_ms", h.holdMs},
         {"virtual_ip", carp ? json(nullptr) : json(standora::ToText(h.virtualIp))},
         {"auth", auth}};
  if (h.protocol == standora::Protocol::Hsrp) {
    o["hello_ms"] = h.helloMs;
  } else {
    const double exact = (h.helloMs / 1000) * 1000.0 + h.skew * 1000.0 / 256;
    o["interval_ms"] = !carp || h.skew * 1000 % 256 == 0
                           ? json(h.helloMs)
                           : json(exact);
    json list = json::array();
    if (!carp) list.push_back(standora::ToText(h.virtualIp));
    for (const auto& a : h.moreVirtualIps) list.push_back(standora::ToText(a));
    o["virtual_ips"] = list;
  }
  if (carp) {
    o["skew"] = h.skew;
    o["demotion"] = h.demotion;
  }
  if (h.hasIdentifier) o["identifier"] = standora::IdentifierText(h.identifier);
  return o.dump() + "\n";
}

// The hello line is written by hand for speed: over random hellos of every
// form, each line is the general builder's, byte for byte.
TEST(JsonLines, HelloLinesAreWhatAGeneralBuilderWrites) {
  std::mt19937_64 rng(2281);
  auto pick = [&](std::uint64_t n) { return rng() % n; };
  const std::string interfaces[] = {"eth0", "-", "vlan.20", "br\"x\\y",
                                    "\xc3\xa4th0", "\x01\x7f", ""};
  for (int i = 0; i < 20000; ++i) {
    standora::HelloRecord h;
    h.protocol = static_cast<standora::Protocol>(pick(3));
    h.version = static_cast<std::uint8_t>(1 + pick(2));
    h.opcode = static_cast<standora::OpCode>(pick(3));
    h.state = static_cast<standora::RouterState>(pick(6));
    h.group = static_cast<std::uint16_t>(pick(4096));
    h.priority = static_cast<std::uint32_t>(rng());
    h.helloMs = static_cast<std::uint32_t>(rng());
    h.holdMs = static_cast<std::uint32_t>(pick(2) ? rng() : pick(10));
    std::uint8_t wire[16];
    for (auto& b : wire) b = static_cast<std::uint8_t>(pick(3) ? pick(256) : 0);
    h.virtualIp = pick(2) ? standora::IpAddress::V4(wire)
                          : standora::IpAddress::V6(wire);
    h.hasIdentifier = pick(2) != 0;
    for (auto& b : h.identifier) b = static_cast<std::uint8_t>(pick(256));
    h.auth.kind = static_cast<standora::AuthKind>(pick(4));
    if (h.auth.kind == standora::AuthKind::Text) {
      for (std::uint64_t n = pick(9); n > 0; --n) {
        h.auth.text.push_back(static_cast<char>(pick(256)));
      }
    }
    h.auth.keyId = static_cast<std::uint32_t>(rng());
    if (h.protocol == standora::Protocol::Carp) {
      // As the decoder makes it: base and skew.
      h.skew = static_cast<std::uint8_t>(pick(256));
      h.demotion = static_cast<std::uint8_t>(pick(256));
      h.helloMs = static_cast<std::uint32_t>(pick(256)) * 1000 + h.skew * 1000 / 256;
    }
    if (h.protocol == standora::Protocol::Vrrp) {
      for (std::uint64_t n = pick(4); n > 0; --n) {
        h.moreVirtualIps.push_back(h.virtualIp);
        h.moreVirtualIps.back().bytes[3] = static_cast<std::uint8_t>(pick(256));
      }
    }
    std::uint8_t from[16];
    for (auto& b : from) b = static_cast<std::uint8_t>(pick(256));
    const auto source = pick(2) ? standora::IpAddress::V4(from)
                                : standora::IpAddress::V6(from);
    const std::int64_t ms = static_cast<std::int64_t>(pick(4'000'000'000'000));
    const std::string& name = interfaces[pick(std::size(interfaces))];

    std::ostringstream out;
    probe::JsonLines lines(out);
    lines.Hello(ms, name, source, h);
    ASSERT_EQ(out.str(), ReferenceHelloLine(ms, name, source, h)) << i;
  }
}

// A name that is not UTF-8 (Linux allows any byte but '/' and blanks)
// still makes valid JSON, each stray byte the character of its number.
TEST(JsonLines, AnInterfaceNameThatIsNotUtf8IsStillValidJson) {
  const std::string name("e\xfft\xc3h", 5);
  const std::uint8_t src[4] = {10, 0, 0, 2};
  std::ostringstream out;
  probe::JsonLines lines(out);
  lines.Hello(0, name, standora::IpAddress::V4(src), TextHello("x"));
  standora::Event e;
  e.kind = standora::EventKind::InterfaceUp;
  e.key.interface = name;
  lines.Event(0, e);
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(json::parse(line)["interface"], "e\u00fft\u00c3h") << line;
  }
}

TEST(TextLines, AuthenticationBytesAreEscapedNotHidden) {
  EXPECT_EQ(probe::Quoted(std::string("ci\"s\\c\x01\xe4", 8)),
            "\"ci\\x22s\\x5cc\\x01\\xe4\"");
  std::ostringstream out;
  probe::TextLines lines(out);
  const std::uint8_t src[4] = {10, 0, 0, 2};
  lines.Hello(0, "eth0", standora::IpAddress::V4(src),
              TextHello(std::string("x\ny", 3)));
  EXPECT_EQ(out.str(),
            "1970-01-01T00:00:00.000Z eth0 v1 ipv4 group 7: hello from "
            "10.0.0.2 active priority 110 hello 3000 ms hold 10000 ms vip "
            "10.0.0.1 auth text \"x\\x0ay\"\n");
}

// A capture written with libpcap, frame by frame.
class Capture {
 public:
  explicit Capture(int dlt) {
    char name[] = "/tmp/standora-capture-XXXXXX";
    const int fd = ::mkstemp(name);
    ::close(fd);
    path_ = name;
    dead_ = pcap_open_dead(dlt, 65535);
    dump_ = pcap_dump_open(dead_, path_.c_str());
  }
  ~Capture() {
    Close();
    pcap_close(dead_);
    std::remove(path_.c_str());
  }
  void Add(std::int64_t ms, const Bytes& frame) {
    pcap_pkthdr h{};
    h.ts.tv_sec = ms / 1000;
    h.ts.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
    h.caplen = h.len = static_cast<bpf_u_int32>(frame.size());
    pcap_dump(reinterpret_cast<u_char*>(dump_), &h, frame.data());
  }
  void Close() {
    if (dump_ != nullptr) pcap_dump_close(dump_);
    dump_ = nullptr;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pcap_t* dead_;
  pcap_dumper_t* dump_;
};

Bytes V6Frame(std::uint8_t router, std::uint8_t opcode, std::uint8_t state,
              std::uint32_t priority) {
  V2Fields f;
  f.ipVersion = 6;
  f.opcode = opcode;
  f.state = state;
  f.priority = priority;
  f.group = 30;
  f.identifier[5] = router;
  f.vip = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return Ethernet(
      Ipv6(LinkLocal(router), kAllHsrpV6, Udp(2029, GroupStateTlv(f))), 1);
}

std::vector<json> Lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(json::parse(line));
  }
  return lines;
}

TEST(ReadMode, AFailoverAndBackFromACaptureAsJsonLines) {
  Capture c(DLT_EN10MB);
  const std::int64_t t0 = 1797083541000;
  c.Add(t0, V6Frame(1, 0, 6, 100));
  c.Add(t0 + 10, V6Frame(2, 0, 5, 90));
  c.Add(t0 + 3000, V6Frame(2, 1, 6, 120));  // coup
  c.Add(t0 + 3010, V6Frame(1, 2, 4, 100));  // resign
  c.Add(t0 + 3020, V6Frame(1, 0, 5, 100));
  c.Add(t0 + 6000, V6Frame(2, 0, 6, 120));
  c.Close();

  std::ostringstream out, err;
  probe::JsonLines json(out);
  ASSERT_EQ(probe::RunRead(c.path(), json, false, {}, {}, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::vector<nlohmann::json> lines = Lines(out.str());
  std::vector<std::string> summary;
  for (const auto& o : lines) {
    // The frames carry VLAN 10: their segment's.
    EXPECT_EQ(o["interface"], "-.vlan10");
    EXPECT_EQ(o["version"], 2);
    EXPECT_EQ(o["family"], "ipv6");
    EXPECT_EQ(o["group"], 30);
    std::string s = o["time"].get<std::string>().substr(17) + " " +
                    o["type"].get<std::string>();
    if (o["type"] == "event") {
      s += " " + o["event"].get<std::string>();
      for (const char* k : {"source", "from", "to", "how"}) {
        if (o.contains(k) && !o[k].is_null())
          s += " " + o[k].get<std::string>();
      }
    } else {
      s += " " + o["active"].get<std::string>() + " " +
           o["standby"].get<std::string>() + " " + o["virtual_ip"].dump();
    }
    summary.push_back(s);
  }
  EXPECT_EQ(summary, (std::vector<std::string>{
                         "21.000Z event router-appeared fe80::1 active",
                         "21.000Z event active-changed fe80::1",
                         "21.010Z event router-appeared fe80::2 standby",
                         "24.000Z event state-changed fe80::2 standby active",
                         "24.000Z event active-changed fe80::1 fe80::2 coup",
                         "24.010Z event state-changed fe80::1 active speak",
                         "24.020Z event state-changed fe80::1 speak standby",
                         "27.000Z group fe80::2 fe80::1 \"2001:db8::1\""}));
  EXPECT_EQ(lines.back()["routers"].size(), 2u);
  EXPECT_EQ(lines.back()["problems"], nlohmann::json::array());
}

TEST(ReadMode, SilenceInTheCaptureExpiresRoutersOnItsClock) {
  Capture c(DLT_RAW);
  const std::int64_t t0 = 1797083541000;
  const std::array<std::uint8_t, 4> a{10, 0, 0, 2}, group{224, 0, 0, 2};
  c.Add(t0, Ipv4(a, group, Udp(1985, V1(V1Fields()))));
  // Next frame 60 s later: the router (hold 10 s) went silent meanwhile.
  V1Fields other;
  other.group = 2;
  c.Add(t0 + 60'000, Ipv4(a, group, Udp(1985, V1(other))));
  c.Close();
  std::ostringstream out, err;
  probe::TextLines text(out);
  ASSERT_EQ(probe::RunRead(c.path(), text, false, {}, {}, err), 0);
  EXPECT_NE(out.str().find("2026-12-12T13:52:32.000Z - v1 ipv4 group 1: "
                           "router 10.0.0.2 silent past its hold time (was "
                           "active)"),
            std::string::npos)
      << out.str();
}

TEST(ReadMode, HellosMalformedAndUnreadable) {
  Capture c(DLT_LINUX_SLL);
  const std::array<std::uint8_t, 4> a{10, 0, 0, 2}, group{224, 0, 0, 2};
  c.Add(1000, Cooked(Ipv4(a, group, Udp(1985, V1(V1Fields())))));
  c.Add(2000, Cooked(Ipv4(a, group, Udp(1985, Bytes{0, 0, 16}))));
  c.Close();
  std::ostringstream out, err;
  probe::JsonLines json(out);
  ASSERT_EQ(probe::RunRead(c.path(), json, true, {}, {}, err), 0);
  EXPECT_EQ(Lines(out.str()).front()["type"], "hello");
  EXPECT_EQ(err.str(),
            "standora-probe: warning: 1 malformed datagrams ignored "
            "(too-short 1)\n");

  std::ostringstream none, why;
  EXPECT_EQ(probe::RunRead("/nonexistent/capture.pcap", json, false, {}, {}, why), 2);
  EXPECT_EQ(none.str(), "");
  EXPECT_EQ(why.str().rfind("standora-probe: cannot read "
                            "/nonexistent/capture.pcap: ",
                            0),
            0u);
  const std::string said = why.str();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);

  Capture usb(DLT_USB_LINUX);
  usb.Close();
  std::ostringstream why2;
  EXPECT_EQ(probe::RunRead(usb.path(), json, false, {}, {}, why2), 2);
  EXPECT_NE(why2.str().find("is not one HSRP is read from"), std::string::npos);
}

}  // namespace
