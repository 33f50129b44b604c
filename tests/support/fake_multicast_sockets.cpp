#include "fake_multicast_sockets.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

FakeMulticastSockets::~FakeMulticastSockets() {
  for (const auto& [fd, s] : sockets_) ::close(fd);
  if (watch_ >= 0) ::close(watch_);
}

int FakeMulticastSockets::WatchInterfaces(int& error) {
  if (watchError) {
    error = *watchError;
    return -1;
  }
  if (watch_ >= 0) ::close(watch_);
  watch_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (watch_ < 0) error = errno;
  return watch_;
}

bool FakeMulticastSockets::InterfacesChanged(int watch) {
  std::uint64_t count = 0;
  return watch == watch_ &&
         ::read(watch_, &count, sizeof count) == sizeof count;
}

void FakeMulticastSockets::ChangeInterfaces(
    std::vector<platform::InterfaceInfo> now) {
  interfaces = std::move(now);
  const std::uint64_t one = 1;
  if (watch_ >= 0 && ::write(watch_, &one, sizeof one) != sizeof one) return;
}

std::vector<platform::InterfaceInfo> FakeMulticastSockets::Interfaces(
    int& error) {
  if (interfacesError) {
    error = *interfacesError;
    return {};
  }
  return interfaces;
}

int FakeMulticastSockets::Open(const platform::GroupEndpoint& endpoint,
                               int& error) {
  // A family's failure is its groups'; the link layer has no family.
  const auto fail = openError.find(endpoint.group.family);
  if (fail != openError.end() && !endpoint.linkLayer) {
    error = fail->second;
    return -1;
  }
  const auto refused = openErrorByProtocol.find(endpoint.ipProtocol);
  if (refused != openErrorByProtocol.end()) {
    error = refused->second;
    return -1;
  }
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  sockets_[fd].endpoint = endpoint;
  opened.push_back(endpoint);
  return fd;
}

bool FakeMulticastSockets::Deliver(const standora::IpAddress& group,
                                   Datagram d) {
  return Deliver(group, 0, std::move(d));
}

bool FakeMulticastSockets::Deliver(const standora::IpAddress& group,
                                   std::uint16_t port, Datagram d) {
  for (auto& [fd, s] : sockets_) {
    if (s.endpoint.group != group || (port != 0 && s.endpoint.port != port)) {
      continue;
    }
    s.waiting.push_back(std::move(d));
    const std::uint64_t one = 1;
    return ::write(fd, &one, sizeof one) == sizeof one;
  }
  return false;
}

int FakeMulticastSockets::Descriptor(int handle) const {
  return sockets_.count(handle) != 0 || (handle >= 0 && handle == watch_)
             ? handle
             : -1;
}

int FakeMulticastSockets::Receive(int handle, platform::GroupDatagram& out,
                                  int& error) {
  const auto it = sockets_.find(handle);
  if (it == sockets_.end()) {
    error = EBADF;
    return -1;
  }
  if (receiveError) {
    error = *receiveError;
    return -1;
  }
  Socket& s = it->second;
  if (s.waiting.empty()) return 0;
  std::uint64_t count = 0;
  if (::read(handle, &count, sizeof count) != sizeof count) {
    error = errno;
    return -1;
  }
  const Datagram d = std::move(s.waiting.front());
  s.waiting.pop_front();
  out.length = std::min(d.bytes.size(), out.capacity);
  out.truncated = d.bytes.size() > out.capacity;
  if (out.length != 0) std::memcpy(out.data, d.bytes.data(), out.length);
  out.source = d.source;
  out.destination = d.destination;
  out.interfaceIndex = d.interfaceIndex;
  out.arrivalUs = d.arrivalUs;
  out.hopLimit = d.hopLimit;
  out.vlanTagged = d.vlanId != 0;
  out.vlanId = d.vlanId;
  return 1;
}

void FakeMulticastSockets::Close(int handle) {
  if (handle == watch_ && watch_ >= 0) {
    ::close(watch_);
    watch_ = -1;
    closed.push_back(handle);
    return;
  }
  const auto it = sockets_.find(handle);
  if (it == sockets_.end()) return;
  ::close(handle);
  sockets_.erase(it);
  closed.push_back(handle);
}

}  // namespace testing_support
