// The standby-group channels of one interface: a socket for each of the
// given channels (version 1, version 2 over IPv4, version 2 over IPv6),
// each joined on that interface only, and the reading of what they hear.
// Only datagrams sent to the channel's group and come in on the interface
// are handed on; nothing is shown in a box: a channel that cannot listen
// says why in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hsrp_decoder.h"
#include "multicast_sockets.h"

namespace standora {

struct ChannelStatus {
  Channel channel = Channel::V2Ipv4;
  int handle = -1;      // -1 while not listening
  std::string problem;  // why not, in words; empty while listening
  // A raw socket (protocol 112) the system refused: CAP_NET_RAW is wanted.
  bool wantsCapability = false;
};

// One datagram heard on a channel.
struct ChannelDatagram;
// What the IP header of a protocol-112 datagram said.
IpHeaderFacts IpFactsOf(const ChannelDatagram& d);
// Decodes `d` by its channel: HSRP, or VRRP and CARP (protocol 112).
void DecodeDatagram(const ChannelDatagram& d, DecodedPacket& out);

struct ChannelDatagram {
  Channel channel;
  const std::uint8_t* data;
  std::size_t length;
  IpAddress source;
  IpAddress destination;  // as the IP header had it
  // Protocol 112 only: the TTL or hop limit it came with.
  std::uint8_t hopLimit;
  // When the system received it: microseconds since the epoch by the
  // system clock, 0 when unknown (see ArrivalClock).
  std::int64_t arrivalUs;
  // The link layer's channel: the VLAN tag the system took off the frame.
  bool vlanTagged = false;
  std::uint16_t vlanId = 0;
};

class GroupListener {
 public:
  explicit GroupListener(platform::MulticastSockets& sockets);
  ~GroupListener();
  GroupListener(const GroupListener&) = delete;
  GroupListener& operator=(const GroupListener&) = delete;

  // Opens `channels` on `interface`; one that cannot be opened is kept
  // with its problem.
  void Start(const platform::InterfaceInfo& interface,
             const std::vector<Channel>& channels);
  void Stop();

  const std::vector<ChannelStatus>& channels() const { return channels_; }
  // Reads the datagrams waiting on channel `i`, at most `limit`, and hands
  // each one sent to the group on this interface to `sink`. A failed read
  // closes the channel, whose problem then says why. Returns how many
  // datagrams were read.
  std::size_t Drain(std::size_t i, std::size_t limit,
                    const std::function<void(const ChannelDatagram&)>& sink);

  // Datagrams read but not handed on: not sent to the group, or not on
  // this interface.
  std::uint64_t notForTheGroup() const { return notForTheGroup_; }

 private:
  platform::MulticastSockets& sockets_;
  std::vector<ChannelStatus> channels_;
  unsigned interfaceIndex_ = 0;
  // Room for a batch of datagrams, any UDP datagram fitting each.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::vector<platform::GroupDatagram> batch_;
  std::uint64_t notForTheGroup_ = 0;
};

// "HSRP version 2 IPv6: no link-local address on this interface" and the
// like.
std::string ChannelProblem(Channel channel, const std::string& what);
// What the system's error code `code` means, with the code.
std::string ErrorWords(int code);
// One line for every protocol-112 channel refused for want of CAP_NET_RAW
// (empty when none was): VRRP and CARP are not heard, and why.
std::string CapabilityProblem(const std::vector<ChannelStatus>& channels);
// The same for the link layer's channel (ARP and Neighbor Discovery).
std::string HostFramesProblem(const std::vector<ChannelStatus>& channels);

}  // namespace standora
