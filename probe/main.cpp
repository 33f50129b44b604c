// standora-probe: the standby groups of many segments, headless.
#include <prometheus/exposer.h>

#include <iostream>
#include <memory>
#include <mutex>

#include "baseline_file.h"
#include "group_metrics.h"
#include "json_lines.h"
#include "linux_multicast_sockets.h"
#include "live_probe.h"
#include "probe_options.h"
#include "read_mode.h"
#include "text_lines.h"

int main(int argc, char** argv) {
  probe::ProbeOptions options;
  const int parsed =
      probe::ParseProbeOptions(argc, argv, options, std::cout, std::cerr);
  if (parsed >= 0) return parsed;
  // The baseline is checked before anything is heard or printed.
  std::vector<probe::ExpectedGroup> expected;
  if (!options.expect.empty()) {
    const std::string why = probe::ReadBaseline(options.expect, expected);
    if (!why.empty()) {
      std::cerr << "standora-probe: " << why << '\n';
      return 2;
    }
  }

  probe::JsonLines json(std::cout);
  probe::TextLines text(std::cout);
  probe::OutputSink& out =
      options.json ? static_cast<probe::OutputSink&>(json) : text;
  if (!options.read.empty()) {
    return probe::RunRead(options.read, out, options.hellos, expected,
                          std::cerr);
  }

  probe::BlockStopSignals();
  std::mutex lock;
  standora::GroupModel model;
  platform::LinuxMulticastSockets sockets;
  probe::LiveProbe live(sockets, model, lock, out, std::cerr);
  std::unique_ptr<prometheus::Exposer> exposer;
  std::shared_ptr<probe::GroupMetrics> metrics;
  if (!options.metrics.empty()) {
    try {
      exposer = std::make_unique<prometheus::Exposer>(options.metrics);
    } catch (const std::exception& e) {
      std::cerr << "standora-probe: cannot serve metrics on " << options.metrics
                << ": " << e.what() << '\n';
      return 2;
    }
    metrics = std::make_shared<probe::GroupMetrics>(
        model, lock, [&live](std::int64_t us) { return live.EpochMs(us); });
    exposer->RegisterCollectable(metrics);
  }
  const int started =
      live.Start(options.interfaces, options.hellos, options.write);
  if (started >= 0) return started;
  live.Expect(expected);
  return live.Run();
}
