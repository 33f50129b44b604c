// Writes a pcap capture of HSRP hellos for the probe's benchmarks:
// `make_capture FILE COUNT`: COUNT hellos (at most 10,000,000) from two
// routers in each of 50 version 1 groups and 50 version 2 groups (IPv4),
// a hello a router every 3 s of capture time, as a busy segment sends.
// `make_capture FILE COUNT vrrp`: COUNT VRRP version 3 advertisements
// instead, from the master of each of 100 VRIDs, one a VRID every second.
// `make_capture FILE COUNT glbp`: COUNT GLBP messages instead, from two
// routers in each of 100 groups sharing four forwarders, a message a
// router every 3 s.
// `make_capture FILE COUNT arp`: COUNT ARP frames of a busy segment's hosts
// instead (Ethernet), 10,000 a second: requests between 60,000 hosts, one
// in a hundred a reply.
// `make_capture FILE COUNT eth|erspan|vxlan`: the first form's hellos as
// Ethernet frames (an Ethernet capture): bare, or as a switch mirrors them
// in ERSPAN type II or VXLAN.
#include <pcap/pcap.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glbp_forms.h"
#include "host_forms.h"
#include "hsrp_forms.h"
#include "mirror_forms.h"
#include "pcap_writer.h"
#include "vrrp_decoder.h"
#include "vrrp_forms.h"

namespace {

void WriteAdverts(probe::PcapWriter& out, long count) {
  constexpr int kVrids = 100;
  const auto adverts = testing_support::MasterAdverts(kVrids);
  std::int64_t us = 1'797'000'000'000'000;
  for (long i = 0; i < count; ++i) {
    const testing_support::HeardAdvert& a =
        adverts[static_cast<std::size_t>(i % kVrids)];
    out.WriteIp(us, a.ip, standora::kIpProtocolVrrp, a.bytes.data(),
                a.bytes.size());
    us += 1'000'000 / kVrids;
  }
}

void WriteGlbp(probe::PcapWriter& out, long count) {
  constexpr int kGroups = 100;
  std::vector<testing_support::Bytes> messages;
  for (int g = 0; g < kGroups; ++g) {
    for (int r = 1; r <= 2; ++r) {
      messages.push_back(testing_support::Glbp(
          testing_support::GlbpRouter(r, static_cast<std::uint16_t>(g))));
    }
  }
  const std::uint8_t group[4] = {224, 0, 0, 102};
  std::int64_t us = 1'797'000'000'000'000;
  for (long i = 0; i < count; ++i) {
    const std::size_t m = static_cast<std::size_t>(i) % messages.size();
    const std::uint8_t src[4] = {10, static_cast<std::uint8_t>(m / 2), 0,
                                 static_cast<std::uint8_t>(2 + m % 2)};
    out.Write(us, standora::IpAddress::V4(src), standora::IpAddress::V4(group),
              3222, messages[m].data(), messages[m].size());
    us += 3'000'000 / (2 * kGroups);
  }
}

// An Ethernet capture to write frames into; nullptr after saying why.
pcap_dumper_t* OpenEthernetCapture(const char* path) {
  // The dumper keeps what it needs of the dead handle's link type.
  static std::unique_ptr<pcap_t, decltype(&pcap_close)> dead(
      pcap_open_dead(DLT_EN10MB, 65535), &pcap_close);
  pcap_dumper_t* dump = pcap_dump_open(dead.get(), path);
  if (dump == nullptr) {
    std::fprintf(stderr, "make_capture: %s\n", pcap_geterr(dead.get()));
  }
  return dump;
}

// ARP frames as a busy segment carries them, in an Ethernet capture.
int WriteArp(const char* path, long count) {
  pcap_dumper_t* dump = OpenEthernetCapture(path);
  if (dump == nullptr) return 1;
  std::int64_t us = 1'797'000'000'000'000;
  for (long i = 0; i < count; ++i) {
    const auto host = [](long n) {
      return std::array<std::uint8_t, 4>{
          10, 1, static_cast<std::uint8_t>(n / 250),
          static_cast<std::uint8_t>(1 + n % 250)};
    };
    testing_support::ArpFields f;
    f.op = i % 100 == 99 ? 2 : 1;
    f.sender = host(i * 7919 % 60000);
    f.target = host(i * 104729 % 60000);
    if (f.target == f.sender) f.target[3] ^= 1;
    f.senderMac = {0x52,
                   0x54,
                   0x00,
                   static_cast<std::uint8_t>(i >> 16),
                   static_cast<std::uint8_t>(i >> 8),
                   static_cast<std::uint8_t>(i)};
    testing_support::Bytes frame{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    frame.insert(frame.end(), f.senderMac.begin(), f.senderMac.end());
    frame.push_back(0x08);
    frame.push_back(0x06);
    const testing_support::Bytes arp = testing_support::Arp(f);
    frame.insert(frame.end(), arp.begin(), arp.end());
    frame.resize(60, 0);  // Ethernet's shortest frame
    pcap_pkthdr h{};
    h.ts.tv_sec = static_cast<time_t>(us / 1'000'000);
    h.ts.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    h.caplen = h.len = static_cast<bpf_u_int32>(frame.size());
    pcap_dump(reinterpret_cast<u_char*>(dump), &h, frame.data());
    us += 100;
  }
  pcap_dump_close(dump);
  return 0;
}

// The default capture's hellos: two routers in each of 50 version 1
// groups and 50 version 2 groups (IPv4), the `i`th of them.
constexpr int kHsrpGroups = 100;  // 50 of each version

struct HsrpHello {
  std::array<std::uint8_t, 4> source;
  std::array<std::uint8_t, 4> group;
  std::vector<std::uint8_t> bytes;
};

HsrpHello HelloOf(long i) {
  constexpr int kGroups = kHsrpGroups;
  const int group = static_cast<int>(i / 2 % kGroups);
  const int router = static_cast<int>(i % 2);
  const bool v2 = group >= kGroups / 2;
  HsrpHello h;
  h.source = {10, static_cast<std::uint8_t>(group), 0,
              static_cast<std::uint8_t>(2 + router)};
  h.group = {224, 0, 0, static_cast<std::uint8_t>(v2 ? 102 : 2)};
  const auto g = static_cast<std::uint8_t>(group);
  if (v2) {
    testing_support::V2Fields f;
    f.state = router == 0 ? 6 : 5;  // active, standby
    f.group = g;
    f.identifier = {0x00, 0x00, 0x0c, 0x9f, 0xf0,
                    static_cast<std::uint8_t>(router)};
    f.priority = router == 0 ? 110 : 100;
    f.vip = {10, g, 0, 1};
    h.bytes = testing_support::GroupStateTlv(f);
  } else {
    testing_support::V1Fields f;
    f.state = router == 0 ? 16 : 8;  // active, standby
    f.priority = router == 0 ? 110 : 100;
    f.group = g;
    f.auth = "s3cret";
    f.vip = {10, g, 0, 1};
    h.bytes = testing_support::V1(f);
  }
  return h;
}

// The same hellos as Ethernet frames of an Ethernet capture: bare, or
// mirrored to 192.0.2.9 by a switch at 192.0.2.7 in ERSPAN type II
// (session 100) or VXLAN (VNI 5001).
int WriteFrames(const char* path, long count, const std::string& wrap) {
  pcap_dumper_t* dump = OpenEthernetCapture(path);
  if (dump == nullptr) return 1;
  using testing_support::Bytes;
  const std::array<std::uint8_t, 4> sw{192, 0, 2, 7}, probe{192, 0, 2, 9};
  std::int64_t us = 1'797'000'000'000'000;
  for (long i = 0; i < count; ++i) {
    const HsrpHello h = HelloOf(i);
    Bytes frame =
        testing_support::EthernetUdp4(h.source, h.group, 1985, Bytes(h.bytes));
    if (wrap == "erspan" || wrap == "vxlan") {
      const bool gre = wrap == "erspan";
      const Bytes inner = gre ? testing_support::ErspanII(
                                    100, static_cast<std::uint32_t>(i), frame)
                              : testing_support::VxlanOf(5001, frame);
      // The outer IPv4 header, and UDP for VXLAN.
      Bytes outer{0x02, 0, 0, 0,    0,    0x09, 0x02, 0,
                  0,    0, 0, 0x07, 0x08, 0x00, 0x45, 0};
      const std::size_t udp = gre ? 0 : 8;
      testing_support::PutU16(
          outer, static_cast<std::uint16_t>(20 + udp + inner.size()));
      testing_support::PutU32(outer, 0);
      outer.insert(outer.end(),
                   {64, static_cast<std::uint8_t>(gre ? 47 : 17), 0, 0});
      outer.insert(outer.end(), sw.begin(), sw.end());
      outer.insert(outer.end(), probe.begin(), probe.end());
      if (!gre) {
        testing_support::PutU16(outer, 49152);
        testing_support::PutU16(outer, 4789);
        testing_support::PutU16(outer,
                                static_cast<std::uint16_t>(8 + inner.size()));
        testing_support::PutU16(outer, 0);
      }
      outer.insert(outer.end(), inner.begin(), inner.end());
      frame = std::move(outer);
    }
    pcap_pkthdr hdr{};
    hdr.ts.tv_sec = static_cast<time_t>(us / 1'000'000);
    hdr.ts.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
    hdr.caplen = hdr.len = static_cast<bpf_u_int32>(frame.size());
    pcap_dump(reinterpret_cast<u_char*>(dump), &hdr, frame.data());
    us += 3'000'000 / (2 * kHsrpGroups);
  }
  pcap_dump_close(dump);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool vrrp = argc == 4 && std::strcmp(argv[3], "vrrp") == 0;
  const bool glbp = argc == 4 && std::strcmp(argv[3], "glbp") == 0;
  const bool arp = argc == 4 && std::strcmp(argv[3], "arp") == 0;
  const std::string wrap = argc == 4 ? argv[3] : "";
  const bool frames = wrap == "eth" || wrap == "erspan" || wrap == "vxlan";
  if (argc != 3 && !vrrp && !glbp && !arp && !frames) {
    std::fprintf(stderr,
                 "usage: make_capture FILE COUNT "
                 "[vrrp|glbp|arp|eth|erspan|vxlan]\n");
    return 2;
  }
  const long count = std::atol(argv[2]);
  if (count < 0 || count > 10'000'000) return 2;
  if (arp) return WriteArp(argv[1], count);
  if (frames) return WriteFrames(argv[1], count, wrap);
  probe::PcapWriter out;
  const std::string why = out.Open(argv[1]);
  if (!why.empty()) {
    std::fprintf(stderr, "make_capture: %s\n", why.c_str());
    return 1;
  }
  if (vrrp || glbp) {
    (vrrp ? WriteAdverts : WriteGlbp)(out, count);
    out.Close();
    return 0;
  }
  const std::int64_t stepUs = 3'000'000 / (2 * kHsrpGroups);
  std::int64_t us = 1'797'000'000'000'000;
  for (long i = 0; i < count; ++i) {
    const HsrpHello h = HelloOf(i);
    out.Write(us, standora::IpAddress::V4(h.source.data()),
              standora::IpAddress::V4(h.group.data()), 1985, h.bytes.data(),
              h.bytes.size());
    us += stepUs;
  }
  out.Close();
  return 0;
}
