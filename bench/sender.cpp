// Sends hellos to 224.0.0.2:1985 on loopback only (multicast interface
// 127.0.0.1, loop on, TTL 0), at a steady rate, from two routers in turn:
// 127.0.0.1 active (priority 110), 127.0.0.2 standby (priority 100).
// The pace is kept without catch-up bursts: when the sender falls behind
// (the machine paused it), it goes on at the rate from where it is. It
// sleeps between sends, leaving the machine's cores to the receivers.
//   sender RATE COUNT       prints "sent N seconds S late L"
//   sender RATE COUNT flap  the same, but 127.0.0.1 says active and speak
//                           in turn: every hello of it changes the group
//                           (events and a changed group each time)
//   sender RATE COUNT erspan  the same hellos as a switch mirrors them
//                           (ERSPAN type II, session 100, in GRE from a raw
//                           socket: root), to 127.0.0.1 only
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hello.h"
#include "loopback_sender.h"
#include "mirror_forms.h"

int main(int argc, char** argv) {
  const bool flap = argc == 4 && std::string(argv[3]) == "flap";
  const bool erspan = argc == 4 && std::string(argv[3]) == "erspan";
  if (argc != 3 && !flap && !erspan) {
    std::fprintf(stderr, "usage: sender RATE COUNT [flap|erspan]\n");
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const long count = std::atol(argv[2]);
  testing_support::LoopbackSender routers[2] = {
      testing_support::LoopbackSender("127.0.0.1"),
      testing_support::LoopbackSender("127.0.0.2")};
  if (!routers[0].ok() || !routers[1].ok()) {
    std::perror("sender socket");
    return 1;
  }
  const std::vector<std::uint8_t> hello[2] = {
      testing_support::MakeHello(16, 110, 1, "cisco"),
      testing_support::MakeHello(8, 100, 1, "cisco")};
  const std::vector<std::uint8_t> speak =
      testing_support::MakeHello(4, 110, 1, "cisco");
  // Mirrored: each router's hello in its frame, in ERSPAN, to 127.0.0.1.
  const int gre = erspan ? ::socket(AF_INET, SOCK_RAW, IPPROTO_GRE) : -1;
  if (erspan && gre < 0) {
    std::perror("sender GRE socket (root only)");
    return 1;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const testing_support::Bytes frames[2] = {
      testing_support::EthernetUdp4({10, 0, 0, 1}, {224, 0, 0, 2}, 1985,
                                    hello[0]),
      testing_support::EthernetUdp4({10, 0, 0, 2}, {224, 0, 0, 2}, 1985,
                                    hello[1])};
  auto send = [&](long i, const std::vector<std::uint8_t>& datagram) {
    if (!erspan) {
      routers[i % 2].Send(datagram);
      return;
    }
    const testing_support::Bytes message = testing_support::ErspanII(
        100, static_cast<std::uint32_t>(i), frames[i % 2]);
    ::sendto(gre, message.data(), message.size(), 0,
             reinterpret_cast<const sockaddr*>(&local), sizeof local);
  };
  // Each hello has its due time on a steady grid. The sender sleeps until
  // the next is due and sends what is due, so at high rates a few go out
  // together (as many as fall into the system's shortest sleep). When the
  // machine pauses it for longer than a few steps, the grid moves on: the
  // hellos due meanwhile are sent at the rate from now, not in a burst.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  using Clock = std::chrono::steady_clock;
  const auto step = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / rate));
  const auto slack =
      std::max<Clock::duration>(4 * step, std::chrono::milliseconds(1));
  const auto start = Clock::now();
  auto origin = start;
  long late = 0;
  for (long i = 0; i < count; ++i) {
    const auto due = origin + i * step;
    auto now = Clock::now();
    if (due > now) {
      std::this_thread::sleep_until(due);
    } else if (now - due > slack) {
      ++late;
      origin += now - due;  // no burst to make up for the pause
    }
    const bool speaks = flap && i % 4 == 2;  // every other hello of router 0
    send(i, speaks ? speak : hello[i % 2]);
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("sent %ld seconds %.3f late %ld\n", count, seconds, late);
  return 0;
}
