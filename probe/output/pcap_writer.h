// A pcap file of every datagram heard, which tcpdump and Wireshark open:
// link type raw IP, each HSRP datagram with an IPv4 or IPv6 header and a
// UDP header rebuilt around it (addresses and ports as heard; time to live
// 1 and hop limit 255 as HSRP routers send; checksums computed), each VRRP
// or CARP message with its IP header rebuilt (addresses and TTL or hop
// limit as heard).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <vector>

#include "decoded_packet.h"
#include "ip_address.h"

typedef struct pcap pcap_t;
typedef struct pcap_dumper pcap_dumper_t;

namespace probe {

class PcapWriter {
 public:
  PcapWriter() = default;
  ~PcapWriter();
  PcapWriter(const PcapWriter&) = delete;
  PcapWriter& operator=(const PcapWriter&) = delete;

  // Empty when `path` is open for writing; else why not.
  std::string Open(const std::string& path);
  bool open() const { return dump_ != nullptr; }
  void Write(std::int64_t epochUs, const standora::IpAddress& source,
             const standora::IpAddress& destination, std::uint16_t port,
             const std::uint8_t* payload, std::size_t length);
  // A message of the IP layer (VRRP, CARP) as `ip` says it came.
  void WriteIp(std::int64_t epochUs, const standora::IpHeaderFacts& ip,
               std::uint8_t protocol, const std::uint8_t* payload,
               std::size_t length);
  // Everything written so far is in the file.
  void Flush();
  void Close();

 private:
  void Dump(std::int64_t epochUs, const std::vector<std::uint8_t>& frame);

  pcap_t* dead_ = nullptr;
  pcap_dumper_t* dump_ = nullptr;
};

}  // namespace probe
