// The sockets service for the standby-group channels: sockets joined to one
// multicast group on one interface, read without blocking, each datagram
// with the address it was sent to and the interface it came in on; and the
// list of this machine's interfaces. Plain C++ (no Qt), so the headless
// probe uses it as the windows do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ip_address.h"

namespace platform {

struct InterfaceInfo {
  std::string name;
  unsigned index = 0;  // the system's interface index
  bool up = false;
  bool loopback = false;
  std::vector<standora::IpAddress> ipv4;
  bool hasLinkLocal6 = false;  // an fe80::/10 address
  // A VLAN device's parent interface (its index) and VLAN id; 0 for any
  // other interface.
  unsigned vlanParent = 0;
  std::uint16_t vlanId = 0;
};

struct GroupEndpoint {
  standora::IpAddress group;  // its family chooses IPv4 or IPv6
  std::uint16_t port = 0;     // UDP
  unsigned interfaceIndex = 0;
  // 17: UDP datagrams to `port`; another (112: VRRP and CARP): the IP
  // layer's messages of that protocol, which needs a raw socket and so the
  // capability CAP_NET_RAW.
  std::uint8_t ipProtocol = 17;
  // Instead: the interface's link layer (an Ethernet frame each datagram,
  // its `source` and `destination` unset), filtered in the system for what
  // hosts are told (ARP replies, gratuitous ARP, Neighbor and Router
  // Advertisements) and the standby groups' own messages (whose senders'
  // MACs only the link layer tells). Needs CAP_NET_RAW as well; `group`
  // and `port` are not used.
  bool linkLayer = false;
  // Instead: a remote mirror's transport, whatever address of this machine
  // it is sent to and whichever interface it comes in on (each datagram
  // tells which): every GRE packet (`ipProtocol` 47, a raw socket, so
  // CAP_NET_RAW) or every UDP datagram to `port` (`ipProtocol` 17), of the
  // family of `group`, whose address is not used; `interfaceIndex` not
  // used either.
  bool mirror = false;
};

struct GroupDatagram {
  std::uint8_t* data = nullptr;  // filled by Receive, `capacity` bytes
  std::size_t capacity = 0;
  std::size_t length = 0;  // bytes stored
  bool truncated = false;  // the datagram was longer than `capacity`
  standora::IpAddress source;
  standora::IpAddress destination;  // as the IP header had it
  unsigned interfaceIndex = 0;      // where it came in
  // When the system received it, microseconds since the epoch by the
  // system clock; 0 when the system did not say.
  std::int64_t arrivalUs = 0;
  // From the IP layer only: the TTL or hop limit it came with (0 unknown);
  // `data` is the IP payload, its header taken off.
  std::uint8_t hopLimit = 0;
  // From the link layer only: the VLAN tag the system took off the frame
  // before handing it (most do), which `data` then lacks.
  bool vlanTagged = false;
  std::uint16_t vlanId = 0;
};

class MulticastSockets {
 public:
  virtual ~MulticastSockets() = default;

  // This machine's interfaces; empty with `error` set when they cannot be
  // read.
  virtual std::vector<InterfaceInfo> Interfaces(int& error) = 0;
  // A socket bound to the group's port that has joined the group on the
  // interface and hears nothing else (no other group, no other interface's
  // traffic for the group). A handle (0 or more), or -1 with `error` set
  // to the system's error code.
  virtual int Open(const GroupEndpoint& endpoint, int& error) = 0;
  // A descriptor that polls readable while a datagram waits (or, for a
  // watch, while a change waits to be taken); -1 for an unknown handle.
  virtual int Descriptor(int handle) const = 0;
  // 1: one datagram read into `out`; 0: none waits; -1: failed, `error`
  // set.
  virtual int Receive(int handle, GroupDatagram& out, int& error) = 0;
  // Up to `count` datagrams into out[0], out[1] ...: how many were read
  // (0: none waits), or -1 with `error` set when the first read failed. A
  // failure after some datagrams were read is told by the next call. Reads
  // one at a time unless the system can do better.
  virtual int ReceiveMany(int handle, GroupDatagram* out, int count,
                          int& error) {
    int got = 0;
    while (got < count) {
      const int r = Receive(handle, out[got], error);
      if (r < 0) return got > 0 ? got : -1;
      if (r == 0) break;
      ++got;
    }
    return got;
  }
  // Leaves the group and closes. Unknown handles are ignored.
  virtual void Close(int handle) = 0;

  // A watch on the interfaces: its descriptor polls readable when an
  // interface or an address comes, goes or changes (Interfaces() then tells
  // how things stand). A handle, or -1 with `error` set. Closed by Close.
  virtual int WatchInterfaces(int& error) = 0;
  // Takes what made the watch readable: true when something changed, or
  // when changes may have been missed; false when nothing waited.
  virtual bool InterfacesChanged(int watch) = 0;
};

}  // namespace platform
