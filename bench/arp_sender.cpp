// Sends ordinary ARP requests between other hosts on loopback only (a
// packet socket on lo; root), at a steady rate, for the live benchmark: the
// traffic of a busy segment that the probe's kernel filter must keep from
// it. Each request asks for another address than its sender's, so none is
// gratuitous.
//   arp_sender RATE COUNT   prints "sent N seconds S"
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host_forms.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: arp_sender RATE COUNT\n");
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const long count = std::atol(argv[2]);
  const int fd = ::socket(AF_PACKET, SOCK_RAW, 0);
  if (fd < 0) {
    std::perror("arp_sender socket");
    return 1;
  }
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_ifindex = static_cast<int>(::if_nametoindex("lo"));
  to.sll_halen = 6;
  testing_support::ArpFields f;
  f.op = 1;
  testing_support::Bytes frame;
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto step = std::chrono::duration<double>(1.0 / rate);
  long sent = 0;
  for (long i = 0; i < count; ++i) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                 step * static_cast<double>(i));
    if (Clock::now() < due) std::this_thread::sleep_until(due);
    f.sender = {10, 1, static_cast<std::uint8_t>(i >> 8 & 0xff),
                static_cast<std::uint8_t>(1 + i % 250)};
    f.target = {10, 2, static_cast<std::uint8_t>(i & 0xff), 1};
    frame.assign({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x52, 0x54, 0, 0, 0,
                  static_cast<std::uint8_t>(i), 0x08, 0x06});
    const testing_support::Bytes arp = testing_support::Arp(f);
    frame.insert(frame.end(), arp.begin(), arp.end());
    frame.resize(60, 0);
    if (::sendto(fd, frame.data(), frame.size(), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to) ==
        static_cast<ssize_t>(frame.size())) {
      ++sent;
    }
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("sent %ld seconds %.3f\n", sent, seconds);
  ::close(fd);
  return 0;
}
