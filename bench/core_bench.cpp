// Cost of one datagram through the monitoring core in the steady state of a
// long run: the log is full (101 rows), so every datagram trims one.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "glbp_decoder.h"
#include "glbp_forms.h"
#include "group_model.h"
#include "hsrp_decoder.h"
#include "monitor_state.h"
#include "vrrp_decoder.h"
#include "vrrp_forms.h"

namespace {

using standora::MonitorState;
using standora::ReportMode;

// Alternating active and standby hellos, as two routers of one group send.
std::array<std::array<std::uint8_t, 256>, 2> Hellos() {
  std::array<std::array<std::uint8_t, 256>, 2> hellos{};
  for (std::size_t i = 0; i < hellos.size(); ++i) {
    const std::uint8_t state = i == 0 ? 16 : 8;
    const std::uint8_t head[20] = {0, 0,   state, 3,   10,  110, 42,
                                   0, 'c', 'i',   's', 'c', 'o', 0,
                                   0, 0,   192,   168, 10,  1};
    std::memcpy(hellos[i].data(), head, sizeof head);
  }
  return hellos;
}

void BM_HandleDatagram(benchmark::State& state) {
  const auto mode = static_cast<ReportMode>(state.range(0));
  const auto hellos = Hellos();
  const std::uint32_t source = 0x0A0AA8C0;  // 192.168.10.10
  MonitorState monitor;
  monitor.SetMode(mode);
  for (int i = 0; i < 200; ++i) {
    monitor.HandleDatagram(hellos[0].data(), 20, source, "10:11:12,123");
  }
  std::size_t n = 0;
  for (auto _ : state) {
    const auto effect = monitor.HandleDatagram(hellos[n++ & 1].data(), 20,
                                               source, "10:11:12,123");
    benchmark::DoNotOptimize(effect);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(mode == ReportMode::Both ? "Both" : "Active");
}

BENCHMARK(BM_HandleDatagram)
    ->Arg(static_cast<int>(ReportMode::Both))
    ->Arg(static_cast<int>(ReportMode::Active));

// One hello through the decoder and the group model, with 100 groups of two
// routers held (an active and a standby each), every hello from another
// group in turn, the clock moving on and a tick once a second.
void BM_GroupModelHello(benchmark::State& state) {
  const bool v2 = state.range(0) == 2;
  constexpr int kGroups = 100;
  std::vector<std::array<std::uint8_t, 64>> datagrams;
  std::vector<std::size_t> lengths;
  std::vector<standora::IpAddress> sources;
  for (int g = 0; g < kGroups; ++g) {
    for (int r = 0; r < 2; ++r) {
      std::array<std::uint8_t, 64> d{};
      const bool active = r == 0;
      const std::uint8_t v1State = active ? 16 : 8;
      const std::uint8_t v2State = active ? 6 : 5;
      const std::uint8_t priority = active ? 110 : 100;
      const std::uint8_t vip[4] = {10, static_cast<std::uint8_t>(g), 0, 1};
      if (v2) {
        const std::uint8_t head[] = {1,       40,
                                     2,       0,
                                     v2State, 4,
                                     0,       static_cast<std::uint8_t>(g),
                                     0,       0,
                                     0x0c,    0x9f,
                                     0xf0,    static_cast<std::uint8_t>(r),
                                     0,       0,
                                     0,       priority,
                                     0,       0,
                                     0x0b,    0xb8,
                                     0,       0,
                                     0x27,    0x10};
        std::memcpy(d.data(), head, sizeof head);
        std::memcpy(d.data() + 26, vip, 4);
        lengths.push_back(42);
      } else {
        const std::uint8_t head[] = {
            0, 0, v1State, 3, 10, priority, static_cast<std::uint8_t>(g), 0};
        std::memcpy(d.data(), head, sizeof head);
        std::memcpy(d.data() + 8, "s3cret", 6);
        std::memcpy(d.data() + 16, vip, 4);
        lengths.push_back(20);
      }
      datagrams.push_back(d);
      const std::uint8_t src[4] = {10, static_cast<std::uint8_t>(g), 0,
                                   static_cast<std::uint8_t>(2 + r)};
      sources.push_back(standora::IpAddress::V4(src));
    }
  }
  const auto channel =
      v2 ? standora::Channel::V2Ipv4 : standora::Channel::V1Ipv4;
  standora::GroupModel model;
  standora::DecodedPacket packet;
  std::int64_t now = 0;
  std::size_t n = 0;
  auto hear = [&] {
    const std::size_t i = n++ % datagrams.size();
    standora::DecodeHsrpPacket(datagrams[i].data(), lengths[i], channel,
                               packet);
    now += 15'000;  // 200 datagrams spread over a hello time of 3 s (µs)
    model.HeardPacket("eth0", sources[i], packet, now);
    if (now % 1'000'000 < 15'000) model.Tick(now);
  };
  for (std::size_t i = 0; i < 2 * datagrams.size(); ++i) hear();
  for (auto _ : state) hear();
  if (model.GroupCount() != kGroups || model.events().size() > 1000) {
    state.SkipWithError("the model does not hold the groups it should");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(v2 ? "v2" : "v1");
}

BENCHMARK(BM_GroupModelHello)->Arg(1)->Arg(2);

// One VRRP version 3 advertisement (checksum over the pseudo-header
// checked) through the decoder and the group model, with 100 groups held,
// one master each (only the master advertises), every advertisement from
// another group in turn, the clock moving on and a tick once a second.
void BM_GroupModelAdvert(benchmark::State& state) {
  constexpr int kGroups = 100;
  const auto adverts = testing_support::MasterAdverts(kGroups);
  standora::GroupModel model;
  standora::DecodedPacket packet;
  std::int64_t now = 0;
  std::size_t n = 0;
  auto hear = [&] {
    const testing_support::HeardAdvert& a = adverts[n++ % adverts.size()];
    standora::DecodeProtocol112(a.bytes.data(), a.bytes.size(), a.ip, packet);
    now += 10'000;  // 100 advertisements over an interval of 1 s (µs)
    model.HeardPacket("eth0", a.ip.source, packet, now);
    if (now % 1'000'000 < 10'000) model.Tick(now);
  };
  for (std::size_t i = 0; i < 2 * adverts.size(); ++i) hear();
  for (auto _ : state) hear();
  if (model.GroupCount() != kGroups || model.events().size() > 1000) {
    state.SkipWithError("the model does not hold the groups it should");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("vrrp v3");
}

BENCHMARK(BM_GroupModelAdvert);

// One GLBP message (a hello and four forwarders) through the decoder and
// the group model, with 100 groups of two routers held, each forwarding two
// of the four, every message from another group in turn, the clock moving
// on and a tick once a second.
void BM_GroupModelGlbp(benchmark::State& state) {
  constexpr int kGroups = 100;
  std::vector<testing_support::Bytes> messages;
  std::vector<standora::IpAddress> sources;
  for (int g = 0; g < kGroups; ++g) {
    for (int r = 1; r <= 2; ++r) {
      messages.push_back(testing_support::Glbp(
          testing_support::GlbpRouter(r, static_cast<std::uint16_t>(g))));
      const std::uint8_t src[4] = {10, static_cast<std::uint8_t>(g), 0,
                                   static_cast<std::uint8_t>(1 + r)};
      sources.push_back(standora::IpAddress::V4(src));
    }
  }
  standora::GroupModel model;
  standora::DecodedPacket packet;
  std::int64_t now = 0;
  std::size_t n = 0;
  auto hear = [&] {
    const std::size_t i = n++ % messages.size();
    standora::DecodeGlbpPacket(messages[i].data(), messages[i].size(),
                               standora::Channel::GlbpIpv4, packet);
    now += 15'000;  // 200 messages spread over a hello time of 3 s (µs)
    model.HeardPacket("eth0", sources[i], packet, now);
    if (now % 1'000'000 < 15'000) model.Tick(now);
  };
  for (std::size_t i = 0; i < 2 * messages.size(); ++i) hear();
  for (auto _ : state) hear();
  if (model.GroupCount() != kGroups || model.events().size() > 1000 ||
      model.GroupAt(0).forwarders.size() != 4) {
    state.SkipWithError("the model does not hold the groups it should");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("glbp");
}

BENCHMARK(BM_GroupModelGlbp);

}  // namespace

BENCHMARK_MAIN();
