#include "pcap_writer.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <vector>

namespace probe {
namespace {

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// The Internet checksum of `n` bytes at `p`, added to `sum`.
std::uint32_t Sum(const std::uint8_t* p, std::size_t n, std::uint32_t sum) {
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += (p[i] << 8) | p[i + 1];
  if (n % 2 != 0) sum += p[n - 1] << 8;
  return sum;
}

std::uint16_t Fold(std::uint32_t sum) {
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  const auto v = static_cast<std::uint16_t>(~sum);
  return v == 0 ? 0xFFFF : v;
}

}  // namespace

PcapWriter::~PcapWriter() { Close(); }

std::string PcapWriter::Open(const std::string& path) {
  Close();
  dead_ = pcap_open_dead(DLT_RAW, 65535);
  if (dead_ == nullptr) return "libpcap cannot make a capture";
  dump_ = pcap_dump_open(dead_, path.c_str());
  if (dump_ == nullptr) {
    const std::string why = pcap_geterr(dead_);
    pcap_close(dead_);
    dead_ = nullptr;
    return why;
  }
  return {};
}

namespace {

// An IPv4 or IPv6 header for `payload` bytes of `protocol` at the start of
// `b`; its size. The sum of the addresses for a pseudo-header is added to
// `pseudo`.
std::size_t PutIpHeader(std::vector<std::uint8_t>& b,
                        const standora::IpHeaderFacts& ip,
                        std::uint8_t protocol, std::size_t payload,
                        std::uint32_t& pseudo) {
  if (ip.family == standora::Family::Ipv6) {
    b[0] = 0x60;
    Put16(b, 4, static_cast<std::uint32_t>(payload));
    b[6] = protocol;
    b[7] = ip.hopLimit;
    std::copy_n(ip.source.bytes.begin(), 16, b.begin() + 8);
    std::copy_n(ip.destination.bytes.begin(), 16, b.begin() + 24);
    pseudo = Sum(b.data() + 8, 32, pseudo);
    return 40;
  }
  b[0] = 0x45;
  Put16(b, 2, static_cast<std::uint32_t>(20 + payload));
  b[8] = ip.hopLimit;
  b[9] = protocol;
  std::copy_n(ip.source.bytes.begin(), 4, b.begin() + 12);
  std::copy_n(ip.destination.bytes.begin(), 4, b.begin() + 16);
  Put16(b, 10, Fold(Sum(b.data(), 20, 0)));
  pseudo = Sum(b.data() + 12, 8, pseudo);
  return 20;
}

}  // namespace

void PcapWriter::Write(std::int64_t epochUs, const standora::IpAddress& source,
                       const standora::IpAddress& destination,
                       std::uint16_t port, const std::uint8_t* payload,
                       std::size_t length) {
  if (dump_ == nullptr) return;
  const bool v6 = source.family == standora::Family::Ipv6;
  const std::size_t udp = 8 + length;
  if ((v6 ? 40 : 20) + udp > 65535) return;
  std::vector<std::uint8_t> b((v6 ? 40 : 20) + udp, 0);
  std::uint32_t pseudo = 17 + static_cast<std::uint32_t>(udp);
  // As HSRP routers send: time to live 1, hop limit 255.
  const standora::IpHeaderFacts ip{source.family,
                                   static_cast<std::uint8_t>(v6 ? 255 : 1),
                                   source, destination};
  const std::size_t at = PutIpHeader(b, ip, 17, udp, pseudo);
  Put16(b, at, port);
  Put16(b, at + 2, port);
  Put16(b, at + 4, static_cast<std::uint32_t>(udp));
  std::copy_n(payload, length, b.begin() + static_cast<long>(at) + 8);
  Put16(b, at + 6, Fold(Sum(b.data() + at, udp, pseudo)));
  Dump(epochUs, b);
}

void PcapWriter::WriteIp(std::int64_t epochUs,
                         const standora::IpHeaderFacts& ip,
                         std::uint8_t protocol, const std::uint8_t* payload,
                         std::size_t length) {
  if (dump_ == nullptr) return;
  const std::size_t header = ip.family == standora::Family::Ipv6 ? 40 : 20;
  if (header + length > 65535) return;
  std::vector<std::uint8_t> b(header + length, 0);
  std::uint32_t pseudo = 0;
  PutIpHeader(b, ip, protocol, length, pseudo);
  std::copy_n(payload, length, b.begin() + static_cast<long>(header));
  Dump(epochUs, b);
}

void PcapWriter::Dump(std::int64_t epochUs,
                      const std::vector<std::uint8_t>& b) {
  pcap_pkthdr h{};
  h.ts.tv_sec = static_cast<time_t>(epochUs / 1000000);
  h.ts.tv_usec = static_cast<suseconds_t>(epochUs % 1000000);
  h.caplen = h.len = static_cast<bpf_u_int32>(b.size());
  pcap_dump(reinterpret_cast<u_char*>(dump_), &h, b.data());
}

void PcapWriter::Flush() {
  if (dump_ != nullptr) pcap_dump_flush(dump_);
}

void PcapWriter::Close() {
  if (dump_ != nullptr) pcap_dump_close(dump_);
  if (dead_ != nullptr) pcap_close(dead_);
  dump_ = nullptr;
  dead_ = nullptr;
}

}  // namespace probe
