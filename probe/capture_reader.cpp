#include "capture_reader.h"

#include <pcap/pcap.h>

#include <memory>

namespace probe {
namespace {

constexpr int kDltIpv4 = 228;
constexpr int kDltIpv6 = 229;
constexpr int kDltLinuxSll2 = 276;

bool LinkOf(int dlt, standora::LinkType& link) {
  switch (dlt) {
    case DLT_EN10MB:
      link = standora::LinkType::Ethernet;
      return true;
    case DLT_RAW:
    case kDltIpv4:
    case kDltIpv6:
      link = standora::LinkType::RawIp;
      return true;
    case DLT_LINUX_SLL:
      link = standora::LinkType::LinuxCooked;
      return true;
    case kDltLinuxSll2:
      link = standora::LinkType::LinuxCooked2;
      return true;
    case DLT_NULL:
    case DLT_LOOP:
      link = standora::LinkType::BsdLoopback;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ReadCapture(const std::string& path, const CaptureSink& sink,
                        CaptureCounts& counts,
                        const standora::MirrorPorts& ports) {
  char error[PCAP_ERRBUF_SIZE] = {};
  std::unique_ptr<pcap_t, decltype(&pcap_close)> capture(
      pcap_open_offline(path.c_str(), error), &pcap_close);
  if (!capture) return error;
  const int dlt = pcap_datalink(capture.get());
  standora::LinkType link;
  if (!LinkOf(dlt, link)) {
    const char* name = pcap_datalink_val_to_name(dlt);
    return std::string("link type ") + (name ? name : std::to_string(dlt)) +
           " is not one HSRP is read from";
  }
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int got;
  standora::FramePayload payload;
  while ((got = pcap_next_ex(capture.get(), &header, &data)) == 1) {
    ++counts.frames;
    const standora::FrameResult result =
        standora::DecodeFrame(link, data, header->caplen, payload, ports);
    switch (result) {
      case standora::FrameResult::Udp:
      case standora::FrameResult::Ip112:
      case standora::FrameResult::Arp:
      case standora::FrameResult::Icmpv6: {
        ++counts.taken;
        const std::int64_t us =
            static_cast<std::int64_t>(header->ts.tv_sec) * 1'000'000 +
            header->ts.tv_usec;
        sink(us, result, payload);
        break;
      }
      case standora::FrameResult::Fragment:
        ++counts.fragments;
        break;
      case standora::FrameResult::Truncated:
        ++counts.truncated;
        break;
      case standora::FrameResult::Dropped:
        ++counts.dropped[static_cast<std::size_t>(payload.drop)];
        break;
      case standora::FrameResult::Other:
        break;
    }
  }
  if (got == PCAP_ERROR) return pcap_geterr(capture.get());
  return {};
}

}  // namespace probe
