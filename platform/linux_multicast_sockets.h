// The standby-group sockets over Linux's own: unprivileged UDP sockets
// bound to the group's address and port (so only datagrams sent to the
// group are delivered), joined on one interface by its index, with
// IP_MULTICAST_ALL off and the packet information (destination, interface)
// of every datagram; raw sockets for protocol 112; a packet socket bound to
// the interface with a kernel (BPF) filter, so that the ordinary ARP of a
// busy segment never reaches this process, each frame with the VLAN tag
// the system took off it; remote mirrors' raw GRE and UDP sockets. Interfaces are watched through a route netlink socket
// subscribed to link and address changes; a change only says "read the
// interfaces again", so no netlink message is parsed.
#pragma once

#include <map>

#include "multicast_sockets.h"

namespace platform {

// This machine's interfaces and their addresses as the system lists them
// (getifaddrs), each interface once, in the order the system first names
// them; `error` is set when the system cannot tell.
std::vector<InterfaceInfo> SystemInterfaces(int& error);

class LinuxMulticastSockets : public MulticastSockets {
 public:
  LinuxMulticastSockets() = default;
  ~LinuxMulticastSockets() override;
  LinuxMulticastSockets(const LinuxMulticastSockets&) = delete;
  LinuxMulticastSockets& operator=(const LinuxMulticastSockets&) = delete;

  std::vector<InterfaceInfo> Interfaces(int& error) override;
  int Open(const GroupEndpoint& endpoint, int& error) override;
  int Descriptor(int handle) const override;
  int Receive(int handle, GroupDatagram& out, int& error) override;
  // One recvmmsg for the whole batch.
  int ReceiveMany(int handle, GroupDatagram* out, int count,
                  int& error) override;
  void Close(int handle) override;
  int WatchInterfaces(int& error) override;
  bool InterfacesChanged(int watch) override;

 private:
  // Handles are the descriptors themselves: group sockets and netlink
  // watches.
  struct OpenSocket {
    standora::Family family;
    bool raw;  // from the IP layer: IPv4 hands the IP header too
    bool link = false;  // a packet socket: whole frames
  };
  int OpenLinkLayer(const GroupEndpoint& endpoint, int& error);
  int OpenMirror(const GroupEndpoint& endpoint, int& error);
  std::map<int, OpenSocket> open_;
  std::map<int, bool> watches_;
};

}  // namespace platform
