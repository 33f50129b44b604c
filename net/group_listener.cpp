#include "group_listener.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "channel_decoder.h"

namespace standora {
namespace {

constexpr std::size_t kLargestDatagram = 65536;
// Datagrams read with one call. Their room is allocated but not written
// beforehand: only the pages datagrams fill become resident.
constexpr std::size_t kBatch = 16;

}  // namespace

std::string ChannelProblem(Channel channel, const std::string& what) {
  return std::string(ChannelName(channel)) + ": " + what;
}

std::string ErrorWords(int code) {
  return std::string(std::strerror(code)) + " (error " + std::to_string(code) +
         ")";
}

IpHeaderFacts IpFactsOf(const ChannelDatagram& d) {
  return IpHeaderFacts{d.destination.family, d.hopLimit, d.source,
                       d.destination};
}

void DecodeDatagram(const ChannelDatagram& d, DecodedPacket& out) {
  DecodeOnChannel(d.channel, d.data, d.length, IpFactsOf(d), out);
}

std::string CapabilityProblem(const std::vector<ChannelStatus>& channels) {
  for (const ChannelStatus& s : channels) {
    if (!s.wantsCapability || !IsIp112(s.channel)) continue;
    return "VRRP and CARP are not heard: listening for IP protocol 112 needs "
           "a raw socket and so the capability CAP_NET_RAW, not given here";
  }
  return {};
}

std::string HostFramesProblem(const std::vector<ChannelStatus>& channels) {
  for (const ChannelStatus& s : channels) {
    if (!s.wantsCapability || !IsLinkLayer(s.channel)) continue;
    return "ARP and Neighbor Discovery (what the hosts are told) are not "
           "heard: listening to the link layer needs a packet socket and so "
           "the capability CAP_NET_RAW, not given here";
  }
  return {};
}

GroupListener::GroupListener(platform::MulticastSockets& sockets)
    : sockets_(sockets),
      buffer_(new std::uint8_t[kBatch * kLargestDatagram]),
      batch_(kBatch) {
  for (std::size_t k = 0; k < kBatch; ++k) {
    batch_[k].data = buffer_.get() + k * kLargestDatagram;
    batch_[k].capacity = kLargestDatagram;
  }
}

GroupListener::~GroupListener() { Stop(); }

void GroupListener::Start(const platform::InterfaceInfo& interface,
                          const std::vector<Channel>& channels) {
  Stop();
  interfaceIndex_ = interface.index;
  for (Channel channel : channels) {
    ChannelStatus& s = channels_.emplace_back();
    s.channel = channel;
    if (ChannelGroup(channel).family == Family::Ipv6 &&
        !interface.hasLinkLocal6) {
      s.problem = ChannelProblem(
          channel, "this interface has no IPv6 link-local address");
      continue;
    }
    int error = 0;
    platform::GroupEndpoint endpoint;
    endpoint.group = ChannelGroup(channel);
    endpoint.port = ChannelPort(channel);
    endpoint.interfaceIndex = interface.index;
    endpoint.ipProtocol = ChannelIpProtocol(channel);
    endpoint.linkLayer = IsLinkLayer(channel);
    s.handle = sockets_.Open(endpoint, error);
    if (s.handle < 0 && (IsIp112(channel) || IsLinkLayer(channel)) &&
        (error == EPERM || error == EACCES)) {
      s.wantsCapability = true;
      s.problem = ChannelProblem(
          channel, std::string(IsLinkLayer(channel) ? "a packet socket"
                                                    : "a raw socket") +
                       " needs the capability CAP_NET_RAW: " +
                       ErrorWords(error));
    } else if (s.handle < 0 && IsLinkLayer(channel)) {
      s.problem = ChannelProblem(channel, "cannot listen to the link layer: " +
                                              ErrorWords(error));
    } else if (s.handle < 0) {
      s.problem =
          ChannelProblem(channel, "cannot join " + ToText(endpoint.group) +
                                      ": " + ErrorWords(error));
    }
  }
}

void GroupListener::Stop() {
  for (const ChannelStatus& s : channels_) {
    if (s.handle >= 0) sockets_.Close(s.handle);
  }
  channels_.clear();
}

std::size_t GroupListener::Drain(
    std::size_t i, std::size_t limit,
    const std::function<void(const ChannelDatagram&)>& sink) {
  if (i >= channels_.size() || channels_[i].handle < 0) return 0;
  ChannelStatus& s = channels_[i];
  const IpAddress group = ChannelGroup(s.channel);
  std::size_t read = 0;
  while (read < limit) {
    const int want = static_cast<int>(std::min(kBatch, limit - read));
    int error = 0;
    const int got = sockets_.ReceiveMany(s.handle, batch_.data(), want, error);
    if (got < 0) {
      sockets_.Close(s.handle);
      s.handle = -1;
      s.problem = ChannelProblem(
          s.channel, "receiving failed: " + ErrorWords(error) + "; stopped");
      break;
    }
    for (int k = 0; k < got; ++k) {
      const platform::GroupDatagram& d = batch_[static_cast<std::size_t>(k)];
      if (d.destination != group || d.interfaceIndex != interfaceIndex_) {
        ++notForTheGroup_;
        continue;
      }
      sink(ChannelDatagram{s.channel, d.data, d.length, d.source,
                           d.destination, d.hopLimit, d.arrivalUs,
                           d.vlanTagged, d.vlanId});
    }
    read += static_cast<std::size_t>(got);
    if (got < want) break;
  }
  return read;
}

}  // namespace standora
