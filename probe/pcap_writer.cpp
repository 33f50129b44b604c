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

void PcapWriter::Write(std::int64_t epochUs, const standora::IpAddress& source,
                       const standora::IpAddress& destination,
                       std::uint16_t port, const std::uint8_t* payload,
                       std::size_t length) {
  if (dump_ == nullptr) return;
  const bool v6 = source.family == standora::Family::Ipv6;
  const std::size_t ip = v6 ? 40 : 20;
  const std::size_t udp = 8 + length;
  if (ip + udp > 65535) return;
  std::vector<std::uint8_t> b(ip + udp, 0);
  std::uint32_t pseudo = 17 + static_cast<std::uint32_t>(udp);
  if (v6) {
    b[0] = 0x60;
    Put16(b, 4, static_cast<std::uint32_t>(udp));
    b[6] = 17;   // UDP
    b[7] = 255;  // hop limit
    std::copy_n(source.bytes.begin(), 16, b.begin() + 8);
    std::copy_n(destination.bytes.begin(), 16, b.begin() + 24);
    pseudo = Sum(b.data() + 8, 32, pseudo);
  } else {
    b[0] = 0x45;
    Put16(b, 2, static_cast<std::uint32_t>(ip + udp));
    b[8] = 1;   // time to live
    b[9] = 17;  // UDP
    std::copy_n(source.bytes.begin(), 4, b.begin() + 12);
    std::copy_n(destination.bytes.begin(), 4, b.begin() + 16);
    Put16(b, 10, Fold(Sum(b.data(), 20, 0)));
    pseudo = Sum(b.data() + 12, 8, pseudo);
  }
  Put16(b, ip, port);
  Put16(b, ip + 2, port);
  Put16(b, ip + 4, static_cast<std::uint32_t>(udp));
  std::copy_n(payload, length, b.begin() + static_cast<long>(ip) + 8);
  Put16(b, ip + 6, Fold(Sum(b.data() + ip, udp, pseudo)));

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
