// A standby-group sockets service for tests: scripted interfaces, any call
// failing with a chosen code, scripted datagrams, and a real descriptor per
// socket (an eventfd) that polls readable while datagrams wait, so a socket
// notifier or poll works over it as over the real one.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "multicast_sockets.h"

namespace testing_support {

// An interface that is up, with one IPv4 address (bytes in wire order) and,
// if `linkLocal`, an IPv6 link-local address.
inline platform::InterfaceInfo UpInterface(const char* name, unsigned index,
                                           std::array<std::uint8_t, 4> ipv4,
                                           bool linkLocal) {
  platform::InterfaceInfo i;
  i.name = name;
  i.index = index;
  i.up = true;
  i.ipv4 = {standora::IpAddress::V4(ipv4.data())};
  i.hasLinkLocal6 = linkLocal;
  return i;
}

class FakeMulticastSockets : public platform::MulticastSockets {
 public:
  struct Datagram {
    std::vector<std::uint8_t> bytes;
    standora::IpAddress source;
    standora::IpAddress destination;
    unsigned interfaceIndex = 0;
    std::int64_t arrivalUs = 0;
    std::uint8_t hopLimit = 0;  // protocol 112's TTL or hop limit
    // The link layer: the VLAN tag the system took off (0: none).
    std::uint16_t vlanId = 0;
  };

  ~FakeMulticastSockets() override;

  std::vector<platform::InterfaceInfo> interfaces;
  // Codes the next calls fail with, per family for Open.
  std::optional<int> interfacesError;
  std::map<standora::Family, int> openError;  // groups, not the link layer
  // By IP protocol; 0: the link layer's packet socket.
  std::map<std::uint8_t, int> openErrorByProtocol;
  std::optional<int> receiveError;

  // Queues a datagram on the socket open for `group` (the first, when
  // several are), or for `group` and `port`; false when none is.
  bool Deliver(const standora::IpAddress& group, Datagram d);
  bool Deliver(const standora::IpAddress& group, std::uint16_t port,
               Datagram d);

  std::vector<platform::GroupEndpoint> opened;  // every successful Open
  std::vector<int> closed;
  std::size_t openNow() const { return sockets_.size(); }
  // Datagrams delivered and not yet read.
  std::size_t waiting() const {
    std::size_t n = 0;
    for (const auto& [fd, s] : sockets_) n += s.waiting.size();
    return n;
  }

  std::vector<platform::InterfaceInfo> Interfaces(int& error) override;
  int Open(const platform::GroupEndpoint& endpoint, int& error) override;
  int Descriptor(int handle) const override;
  int Receive(int handle, platform::GroupDatagram& out, int& error) override;
  void Close(int handle) override;
  int WatchInterfaces(int& error) override;
  bool InterfacesChanged(int watch) override;

  // The interfaces changed: `interfaces` holds how they stand now, and the
  // watch polls readable.
  void ChangeInterfaces(std::vector<platform::InterfaceInfo> now);
  std::optional<int> watchError;

 private:
  struct Socket {
    platform::GroupEndpoint endpoint;
    std::deque<Datagram> waiting;
  };
  // Keyed by the eventfd, which is also the handle.
  std::map<int, Socket> sockets_;
  int watch_ = -1;
};

}  // namespace testing_support
