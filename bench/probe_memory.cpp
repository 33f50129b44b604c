// The probe's model under a hostile flood: `probe_memory COUNT` feeds COUNT
// random datagrams (at most 100,000,000) on three interfaces through the
// decoder and the group model as the probe does, a millisecond apart with a
// tick every 1,000, and prints the process's resident memory after every
// tenth of them. Half are well-formed hellos of random groups from random
// sources with random states and timers, a quarter junk behind a
// well-formed start, a quarter junk. `probe_memory COUNT glbp`: every one a
// well-formed GLBP message of a random group from a random source, with
// four forwarders of random states, weights and virtual MACs, the most a
// message can make the model hold. `probe_memory COUNT mirrors`: every one
// a VXLAN message from a random switch with a random VNI, holding a hello of
// a random group on a random VLAN: ever new segments, each with its group.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include "glbp_decoder.h"
#include "glbp_forms.h"
#include "group_model.h"
#include "hsrp_decoder.h"
#include "link_layer_hearing.h"
#include "mirror_forms.h"
#include "segment_table.h"

namespace {

long RssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The start of a message of `channel` with `opcode` and a random state
// (a version 2 Group State TLV with its family), as a router sends it.
void WriteStart(std::uint8_t* b, standora::Channel channel,
                std::uint32_t opcode, std::mt19937& rng) {
  if (channel == standora::Channel::V1Ipv4) {
    b[0] = 0;
    b[1] = static_cast<std::uint8_t>(opcode);
    b[2] = static_cast<std::uint8_t>(1u << (rng() % 5));
    return;
  }
  b[0] = 1;
  b[1] = 40;
  b[2] = 2;
  b[3] = static_cast<std::uint8_t>(opcode);
  b[4] = static_cast<std::uint8_t>(1 + rng() % 6);
  b[5] = channel == standora::Channel::V2Ipv6 ? 6 : 4;
  b[6] &= 0x0F;
}

// A GLBP message of a random group with random forwarders.
testing_support::Bytes RandomGlbp(std::mt19937& rng) {
  testing_support::GlbpFields f;
  f.group = static_cast<std::uint16_t>(rng());
  for (auto& b : f.owner) b = static_cast<std::uint8_t>(rng());
  f.state = static_cast<std::uint8_t>(1u << (2 + rng() % 4));
  f.priority = static_cast<std::uint8_t>(rng());
  f.address = {10, static_cast<std::uint8_t>(rng()), 0, 1};
  for (std::uint8_t n = 1; n <= 4; ++n) {
    testing_support::GlbpForwarderFields fw;
    fw.number = n;
    fw.state = rng() % 2 ? 32 : 4;
    fw.weight = static_cast<std::uint8_t>(rng());
    for (auto& b : fw.mac) b = static_cast<std::uint8_t>(rng());
    f.forwarders.push_back(fw);
  }
  return testing_support::Glbp(f);
}

// A tick every 1,000 messages, and the memory after every tenth.
void TickAndReport(standora::GroupModel& model, long i, long count,
                   std::int64_t now) {
  if (i % 1000 == 0) model.Tick(now);
  if (i % (count / 10 > 0 ? count / 10 : 1) == 0) {
    std::printf("%ld %ld %zu %zu\n", i, RssKb(), mallinfo2().uordblks / 1024,
                model.GroupCount());
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 10'000'000;
  if (count <= 0 || count > 100'000'000) return 2;
  const bool glbp = argc > 2 && std::string(argv[2]) == "glbp";
  const bool mirrors = argc > 2 && std::string(argv[2]) == "mirrors";
  standora::SegmentTable segments;
  std::mt19937 rng(1985);
  standora::GroupModel model;
  standora::DecodedPacket packet;
  std::vector<std::uint8_t> bytes(128);
  std::int64_t now = 0;
  const char* interfaces[] = {"eth0", "eth1", "eth2"};
  std::printf("datagrams rss_kb heap_in_use_kb groups\n");
  standora::LinkLayerHearing hearing(model, segments);
  for (long i = 1; i <= count; ++i) {
    if (mirrors) {
      testing_support::V1Fields f;
      f.group = static_cast<std::uint8_t>(rng());
      const std::array<std::uint8_t, 4> router{
          10, static_cast<std::uint8_t>(rng()), 0, 2};
      testing_support::Bytes frame = testing_support::EthernetUdp4(
          router, {224, 0, 0, 2}, 1985, testing_support::V1(f));
      const testing_support::Bytes tag{
          0x81, 0x00, static_cast<std::uint8_t>(rng() & 0x0F),
          static_cast<std::uint8_t>(rng())};
      frame.insert(frame.begin() + 12, tag.begin(), tag.end());
      const testing_support::Bytes message =
          testing_support::VxlanOf(rng() & 0xFFFFFF, frame);
      std::uint8_t sw[4];
      for (auto& b : sw) b = static_cast<std::uint8_t>(rng());
      now += 1000;
      hearing.HearMirror("eth0", standora::MirrorTransport::Vxlan,
                         standora::IpAddress::V4(sw), message.data(),
                         message.size(), now);
      TickAndReport(model, i, count, now);
      continue;
    }
    if (glbp) {
      const testing_support::Bytes message = RandomGlbp(rng);
      standora::DecodeGlbpPacket(message.data(), message.size(),
                                 standora::Channel::GlbpIpv4, packet);
      std::uint8_t src[4];
      for (auto& b : src) b = static_cast<std::uint8_t>(rng());
      now += 1000;
      model.HeardPacket(interfaces[rng() % 3], standora::IpAddress::V4(src),
                        packet, now);
      TickAndReport(model, i, count, now);
      continue;
    }
    const auto channel = static_cast<standora::Channel>(rng() % 3);
    std::size_t length = rng() % bytes.size();
    for (std::size_t b = 0; b < length; ++b) {
      bytes[b] = static_cast<std::uint8_t>(rng());
    }
    const unsigned kind = rng() % 4;
    const bool v1 = channel == standora::Channel::V1Ipv4;
    if (kind < 2) {
      // A well-formed hello of a random group with random fields.
      WriteStart(bytes.data(), channel, v1 ? 0 : rng() % 2, rng);
      if (v1) {
        length = 20;
        bytes[3] = static_cast<std::uint8_t>(1 + rng() % 10);  // hello, s
        bytes[4] = static_cast<std::uint8_t>(bytes[3] * 3 + rng() % 60);
      } else {
        length = 42;
        const std::uint32_t helloMs = 1000 + rng() % 9000;
        const std::uint32_t holdMs = 3 * helloMs + rng() % 60000;
        for (int k = 0; k < 4; ++k) {
          bytes[18 + k] = static_cast<std::uint8_t>(helloMs >> (24 - 8 * k));
          bytes[22 + k] = static_cast<std::uint8_t>(holdMs >> (24 - 8 * k));
        }
      }
    } else if (kind == 2 && length >= 42) {
      // A well-formed start, junk behind it.
      WriteStart(bytes.data(), channel, rng() % 3, rng);
    }
    standora::DecodeHsrpPacket(bytes.data(), length, channel, packet);
    std::uint8_t src[16];
    for (auto& b : src) b = static_cast<std::uint8_t>(rng());
    const auto source = channel == standora::Channel::V2Ipv6
                            ? standora::IpAddress::V6(src)
                            : standora::IpAddress::V4(src);
    now += 1000;  // a millisecond
    model.HeardPacket(interfaces[rng() % 3], source, packet, now);
    if (i % 1000 == 0) model.Tick(now);
    if (i % (count / 10 > 0 ? count / 10 : 1) == 0) {
      std::printf("%ld %ld %zu %zu\n", i, RssKb(), mallinfo2().uordblks / 1024,
                  model.GroupCount());
      std::fflush(stdout);
    }
  }
  return 0;
}
