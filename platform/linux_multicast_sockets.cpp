#include "linux_multicast_sockets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

using standora::Family;
using standora::IpAddress;

constexpr int kReceiveBuffer = 1 << 20;  // bytes asked for; the system caps

// The system's error code, the descriptor closed.
int Failed(int fd, int& error) {
  error = errno;
  ::close(fd);
  return -1;
}

InterfaceInfo& Entry(std::vector<InterfaceInfo>& list, const ifaddrs& i) {
  for (InterfaceInfo& e : list) {
    if (e.name == i.ifa_name) return e;
  }
  InterfaceInfo& e = list.emplace_back();
  e.name = i.ifa_name;
  e.index = ::if_nametoindex(i.ifa_name);
  return e;
}

// The kernel's filter of the link layer: what hosts are told and the
// groups' own messages, of the segment itself or of a VLAN. The system
// takes the outer VLAN tag off before the filter runs (it is told beside
// the frame); a second one (QinQ), or one the system left, is stepped
// over: X holds where the Ethernet type is past 12, and every load after it
// is made from there. Written with labels, each jump resolved to its
// relative offset below.
enum Label : int {
  kNext = -1,
  kTagged,
  kUntagged,
  kType,
  kArp,
  kArpRequest,
  kIpv6,
  kIcmpv6,
  kUdp6,
  kIpv4,
  kAccept,
  kDrop,
  kLabels
};

struct Step {
  sock_filter op;
  int jt = kNext, jf = kNext;
  int label = kNext;  // where this step is that label
};

std::vector<sock_filter> LinkLayerFilter() {
  auto load = [](std::uint16_t size, std::uint32_t at, int label = kNext) {
    return Step{BPF_STMT(static_cast<std::uint16_t>(BPF_LD | size | BPF_ABS),
                         at),
                kNext, kNext, label};
  };
  // A load past the tag X steps over.
  auto past = [](std::uint16_t size, std::uint32_t at, int label = kNext) {
    return Step{BPF_STMT(static_cast<std::uint16_t>(BPF_LD | size | BPF_IND),
                         at),
                kNext, kNext, label};
  };
  auto is = [](std::uint32_t k, int jt, int jf) {
    return Step{BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, 0, 0), jt, jf};
  };
  auto step = [](std::uint16_t code, std::uint32_t k, int label = kNext) {
    return Step{BPF_STMT(code, k), kNext, kNext, label};
  };
  const std::vector<Step> steps = {
      load(BPF_H, 12),  // the Ethernet type, or a tag's
      is(ETH_P_8021Q, kTagged, kNext),
      is(ETH_P_8021AD, kTagged, kUntagged),
      step(BPF_LDX | BPF_W | BPF_IMM, 4, kTagged),
      step(BPF_JMP | BPF_JA, 0),  // resolved below: to kType
      step(BPF_LDX | BPF_W | BPF_IMM, 0, kUntagged),
      past(BPF_H, 12, kType),
      is(ETH_P_ARP, kArp, kNext),
      is(ETH_P_IPV6, kIpv6, kNext),
      is(ETH_P_IP, kIpv4, kDrop),
      // ARP: every reply; a request only when it asks for its sender's own
      // address (gratuitous).
      past(BPF_H, 20, kArp),
      is(2, kAccept, kNext),
      is(1, kArpRequest, kDrop),
      past(BPF_W, 38, kArpRequest),
      step(BPF_ST, 0),
      past(BPF_W, 28),
      step(BPF_LDX | BPF_W | BPF_MEM, 0),
      Step{BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_X, 0, 0, 0), kAccept, kDrop},
      // IPv6: Router and Neighbor Advertisements, protocol 112, UDP to
      // HSRP's and GLBP's ports.
      past(BPF_B, 20, kIpv6),
      is(58, kIcmpv6, kNext),
      is(112, kAccept, kNext),
      is(17, kUdp6, kDrop),
      past(BPF_B, 54, kIcmpv6),
      is(134, kAccept, kNext),
      is(136, kAccept, kDrop),
      past(BPF_H, 56, kUdp6),
      is(2029, kAccept, kNext),
      is(3222, kAccept, kDrop),
      // IPv4: protocol 112, and UDP to HSRP's and GLBP's port in a first
      // fragment.
      past(BPF_B, 23, kIpv4),
      is(112, kAccept, kNext),
      is(17, kNext, kDrop),
      past(BPF_H, 20),
      Step{BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1fff, 0, 0), kDrop, kNext},
      // X becomes where the UDP header is past 14: the tag's 4 bytes or
      // none, and the IP header's length.
      past(BPF_B, 14),
      step(BPF_ALU | BPF_AND | BPF_K, 0x0f),
      step(BPF_ALU | BPF_LSH | BPF_K, 2),
      step(BPF_ALU | BPF_ADD | BPF_X, 0),
      step(BPF_MISC | BPF_TAX, 0),
      past(BPF_H, 16),
      is(1985, kAccept, kNext),
      is(3222, kAccept, kDrop),
      Step{BPF_STMT(BPF_RET | BPF_K, 0x40000), kNext, kNext, kAccept},
      Step{BPF_STMT(BPF_RET | BPF_K, 0), kNext, kNext, kDrop},
  };
  int at[kLabels];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].label != kNext) at[steps[i].label] = static_cast<int>(i);
  }
  std::vector<sock_filter> program;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    sock_filter op = steps[i].op;
    auto offset = [&](int label) {
      return static_cast<std::uint8_t>(
          label == kNext ? 0 : at[label] - static_cast<int>(i) - 1);
    };
    if (op.code == (BPF_JMP | BPF_JA)) {
      op.k = static_cast<std::uint32_t>(at[kType] - static_cast<int>(i) - 1);
    } else if (BPF_CLASS(op.code) == BPF_JMP) {
      op.jt = offset(steps[i].jt);
      op.jf = offset(steps[i].jf);
    }
    program.push_back(op);
  }
  return program;
}

// The VLAN devices the system has (its 8021q module lists them, one line
// each: "eth1.10 | 10 | eth1"), each told its parent and VLAN id. Without
// the module there are none.
void ReadVlanDevices(std::vector<InterfaceInfo>& list) {
  std::ifstream config("/proc/net/vlan/config");
  auto named = [&](const std::string& name) {
    return std::find_if(list.begin(), list.end(),
                        [&](const InterfaceInfo& i) { return i.name == name; });
  };
  std::string line;
  while (std::getline(config, line)) {
    // Interface names hold neither blanks nor bars; the headings do not
    // read as a device's line.
    std::istringstream fields(line);
    std::string name, bar, parent, more;
    unsigned id = 0;
    if (!(fields >> name >> bar) || bar != "|" || !(fields >> id >> bar) ||
        bar != "|" || !(fields >> parent) || (fields >> more) || id > 4095) {
      continue;
    }
    const auto device = named(name);
    const auto link = named(parent);
    if (device == list.end() || link == list.end()) continue;
    device->vlanParent = link->index;
    device->vlanId = static_cast<std::uint16_t>(id);
  }
}

// A socket of the IP layer for `endpoint`: UDP, or raw for its protocol;
// -1 with `error` set when the system refuses it.
int IpSocket(const GroupEndpoint& endpoint, int& error) {
  const bool raw = endpoint.ipProtocol != IPPROTO_UDP;
  const int fd = ::socket(
      endpoint.group.family == Family::Ipv6 ? AF_INET6 : AF_INET,
      (raw ? SOCK_RAW : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC,
      raw ? endpoint.ipProtocol : 0);
  if (fd < 0) error = errno;
  return fd;
}

}  // namespace

LinuxMulticastSockets::~LinuxMulticastSockets() {
  for (const auto& [fd, open] : open_) ::close(fd);
  for (const auto& [fd, unused] : watches_) ::close(fd);
}

std::vector<InterfaceInfo> LinuxMulticastSockets::Interfaces(int& error) {
  return SystemInterfaces(error);
}

std::vector<InterfaceInfo> SystemInterfaces(int& error) {
  std::vector<InterfaceInfo> list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) {
    error = errno;
    return list;
  }
  for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
    InterfaceInfo& e = Entry(list, *i);
    e.up = (i->ifa_flags & IFF_UP) != 0;
    e.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    if (i->ifa_addr == nullptr) continue;
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      e.ipv4.push_back(IpAddress::V4(
          reinterpret_cast<const std::uint8_t*>(&in->sin_addr.s_addr)));
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) e.hasLinkLocal6 = true;
    }
  }
  ::freeifaddrs(all);
  ReadVlanDevices(list);
  return list;
}

int LinuxMulticastSockets::OpenLinkLayer(const GroupEndpoint& endpoint,
                                         int& error) {
  // Protocol 0 until bound: nothing is queued before the filter holds.
  const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  std::vector<sock_filter> program = LinkLayerFilter();
  sock_fprog filter{static_cast<unsigned short>(program.size()),
                    program.data()};
  const int on = 1;
  sockaddr_ll local{};
  local.sll_family = AF_PACKET;
  local.sll_protocol = htons(ETH_P_ALL);
  local.sll_ifindex = static_cast<int>(endpoint.interfaceIndex);
  if (::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) !=
          0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    return Failed(fd, error);
  }
  // The VLAN tag the system takes off each frame, told beside it.
  ::setsockopt(fd, SOL_PACKET, PACKET_AUXDATA, &on, sizeof on);
  // What this machine sends itself is not heard (older kernels lack it;
  // what they hand on is this machine's own, which it only listens).
  ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer,
               sizeof kReceiveBuffer);
  open_[fd] = OpenSocket{standora::Family::Ipv4, false, true};
  return fd;
}

int LinuxMulticastSockets::OpenMirror(const GroupEndpoint& endpoint,
                                      int& error) {
  const bool v6 = endpoint.group.family == Family::Ipv6;
  const bool raw = endpoint.ipProtocol != IPPROTO_UDP;
  const int fd = IpSocket(endpoint, error);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer,
               sizeof kReceiveBuffer);
  // Each datagram tells the interface it came in on.
  if (::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
      (v6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on)
          : ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on)) != 0) {
    return Failed(fd, error);
  }
  if (!raw) {
    // Not shared: a port another program holds is said, not split.
    int bound;
    if (v6) {
      sockaddr_in6 local{};
      local.sin6_family = AF_INET6;
      local.sin6_port = htons(endpoint.port);
      bound = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0
                  ? -1
                  : ::bind(fd, reinterpret_cast<sockaddr*>(&local),
                           sizeof local);
    } else {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_port = htons(endpoint.port);
      bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    if (bound != 0) return Failed(fd, error);
  }
  open_[fd] = OpenSocket{endpoint.group.family, raw};
  return fd;
}

int LinuxMulticastSockets::Open(const GroupEndpoint& endpoint, int& error) {
  if (endpoint.linkLayer) return OpenLinkLayer(endpoint, error);
  if (endpoint.mirror) return OpenMirror(endpoint, error);
  const bool v6 = endpoint.group.family == Family::Ipv6;
  const bool raw = endpoint.ipProtocol != IPPROTO_UDP;
  const int fd = IpSocket(endpoint, error);
  if (fd < 0) return -1;
  const int on = 1, off = 0;
  // Shared with other monitors on this machine.
  if (!raw &&
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return Failed(fd, error);
  }
  // From the IP layer, the hop limit is told too: VRRP and CARP require
  // 255. (IPv4 hands its header, which has the TTL.)
  if (raw && v6 &&
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) != 0) {
    return Failed(fd, error);
  }
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer,
               sizeof kReceiveBuffer);
  if (v6) {
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_port = htons(endpoint.port);
    std::memcpy(&local.sin6_addr, endpoint.group.bytes.data(), 16);
    local.sin6_scope_id = endpoint.interfaceIndex;
    ipv6_mreq join{};
    std::memcpy(&join.ipv6mr_multiaddr, endpoint.group.bytes.data(), 16);
    join.ipv6mr_interface = endpoint.interfaceIndex;
    // Only UDP sockets could take IPv4 too; a raw IPv6 socket refuses the
    // option.
    if ((!raw &&
         ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) ||
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_ALL, &off, sizeof off) !=
            0 ||
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join, sizeof join) !=
            0) {
      return Failed(fd, error);
    }
  } else {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(endpoint.port);
    std::memcpy(&local.sin_addr, endpoint.group.bytes.data(), 4);
    ip_mreqn join{};
    std::memcpy(&join.imr_multiaddr, endpoint.group.bytes.data(), 4);
    join.imr_ifindex = static_cast<int>(endpoint.interfaceIndex);
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) !=
            0) {
      return Failed(fd, error);
    }
  }
  open_[fd] = OpenSocket{endpoint.group.family, raw};
  return fd;
}

int LinuxMulticastSockets::Descriptor(int handle) const {
  return open_.count(handle) != 0 || watches_.count(handle) != 0 ? handle : -1;
}

int LinuxMulticastSockets::Receive(int handle, GroupDatagram& out, int& error) {
  return ReceiveMany(handle, &out, 1, error);
}

namespace {

// What one datagram of a batch is read with besides its bytes.
struct Envelope {
  sockaddr_storage from;
  iovec iov;
  alignas(cmsghdr) char
      control[CMSG_SPACE(sizeof(in6_pktinfo)) + CMSG_SPACE(sizeof(in_pktinfo)) +
              CMSG_SPACE(sizeof(timespec)) + CMSG_SPACE(sizeof(int)) +
              CMSG_SPACE(sizeof(tpacket_auxdata))];
};

constexpr int kLargestBatch = 64;

void Prepare(Envelope& e, GroupDatagram& out, msghdr& msg) {
  e.iov = iovec{out.data, out.capacity};
  msg = msghdr{};
  msg.msg_name = &e.from;
  msg.msg_namelen = sizeof e.from;
  msg.msg_iov = &e.iov;
  msg.msg_iovlen = 1;
  msg.msg_control = e.control;
  msg.msg_controllen = sizeof e.control;
}

// A raw IPv4 socket hands the IP header first: its TTL is kept and its
// bytes taken off, so that `data` is the payload whichever the family.
void TakeIpv4Header(GroupDatagram& out) {
  if (out.length < 20) {
    out.length = 0;
    return;
  }
  const std::size_t header = (out.data[0] & 0x0Fu) * 4u;
  out.hopLimit = out.data[8];
  if (header < 20 || header > out.length) {
    out.length = 0;
    return;
  }
  std::memmove(out.data, out.data + header, out.length - header);
  out.length -= header;
}

void Take(msghdr& msg, std::size_t n, bool rawIpv4, GroupDatagram& out) {
  out.length = std::min(n, out.capacity);
  out.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
  out.destination = IpAddress();
  out.interfaceIndex = 0;
  out.arrivalUs = 0;
  out.hopLimit = 0;
  out.vlanTagged = false;
  out.vlanId = 0;
  if (rawIpv4) TakeIpv4Header(out);
  const auto& from = *static_cast<const sockaddr_storage*>(msg.msg_name);
  out.source = IpAddress();
  if (from.ss_family == AF_PACKET) {
    // A whole frame: the interface it came in on is the link layer's.
    const auto* l = reinterpret_cast<const sockaddr_ll*>(&from);
    out.interfaceIndex = static_cast<unsigned>(l->sll_ifindex);
  } else if (from.ss_family == AF_INET6) {
    const auto* s = reinterpret_cast<const sockaddr_in6*>(&from);
    out.source = IpAddress::V6(s->sin6_addr.s6_addr);
  } else {
    const auto* s = reinterpret_cast<const sockaddr_in*>(&from);
    out.source = IpAddress::V4(
        reinterpret_cast<const std::uint8_t*>(&s->sin_addr.s_addr));
  }
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr;
       c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      out.destination = IpAddress::V4(
          reinterpret_cast<const std::uint8_t*>(&info.ipi_addr.s_addr));
      out.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
      in6_pktinfo info;
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      out.destination = IpAddress::V6(info.ipi6_addr.s6_addr);
      out.interfaceIndex = info.ipi6_ifindex;
    } else if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT) {
      int hops = 0;
      std::memcpy(&hops, CMSG_DATA(c), sizeof hops);
      out.hopLimit = static_cast<std::uint8_t>(hops);
    } else if (c->cmsg_level == SOL_PACKET && c->cmsg_type == PACKET_AUXDATA) {
      tpacket_auxdata aux;
      std::memcpy(&aux, CMSG_DATA(c), sizeof aux);
      if ((aux.tp_status & TP_STATUS_VLAN_VALID) != 0) {
        out.vlanTagged = true;
        out.vlanId = aux.tp_vlan_tci & 0x0FFF;
      }
    } else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec at;
      std::memcpy(&at, CMSG_DATA(c), sizeof at);
      out.arrivalUs = static_cast<std::int64_t>(at.tv_sec) * 1'000'000 +
                      at.tv_nsec / 1000;
    }
  }
}

}  // namespace

int LinuxMulticastSockets::ReceiveMany(int handle, GroupDatagram* out,
                                       int count, int& error) {
  const auto open = open_.find(handle);
  if (open == open_.end()) {
    error = EBADF;
    return -1;
  }
  const bool rawIpv4 = open->second.raw && open->second.family == Family::Ipv4;
  count = std::clamp(count, 0, kLargestBatch);
  if (count == 0) return 0;
  Envelope envelopes[kLargestBatch];
  mmsghdr messages[kLargestBatch];
  for (int i = 0; i < count; ++i) {
    Prepare(envelopes[i], out[i], messages[i].msg_hdr);
    messages[i].msg_len = 0;
  }
  int n;
  do {
    n = ::recvmmsg(handle, messages, static_cast<unsigned>(count),
                   MSG_DONTWAIT, nullptr);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    error = errno;
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    Take(messages[i].msg_hdr, messages[i].msg_len, rawIpv4, out[i]);
  }
  return n;
}

void LinuxMulticastSockets::Close(int handle) {
  if (open_.erase(handle) != 0 || watches_.erase(handle) != 0) {
    ::close(handle);
  }
}

int LinuxMulticastSockets::WatchInterfaces(int& error) {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          NETLINK_ROUTE);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    return Failed(fd, error);
  }
  watches_[fd] = true;
  return fd;
}

bool LinuxMulticastSockets::InterfacesChanged(int watch) {
  if (watches_.count(watch) == 0) return false;
  bool changed = false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(watch, buffer, sizeof buffer, 0);
    if (n > 0) {
      changed = true;
      continue;
    }
    // Messages were dropped for want of room: something changed that
    // was not told.
    if (n < 0 && errno == ENOBUFS) {
      changed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return changed;
  }
}

}  // namespace platform
