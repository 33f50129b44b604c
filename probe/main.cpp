// standora-probe: the standby groups of many segments, headless.
#include <prometheus/text_serializer.h>

#include <iostream>
#include <memory>
#include <mutex>

#include "baseline_file.h"
#include "event_stream.h"
#include "group_metrics.h"
#include "json_lines.h"
#include "linux_multicast_sockets.h"
#include "live_probe.h"
#include "probe_options.h"
#include "read_mode.h"
#include "stream_sink.h"
#include "tee_sink.h"
#include "text_lines.h"
#include "web_api.h"
#include "web_config.h"
#include "tls_context.h"
#include "web_server.h"

int main(int argc, char** argv) {
  probe::ProbeOptions options;
  const int parsed =
      probe::ParseProbeOptions(argc, argv, options, std::cout, std::cerr);
  if (parsed >= 0) return parsed;
  // The baseline is checked before anything is heard or printed.
  std::vector<probe::ExpectedGroup> expected;
  std::vector<probe::ExpectedRouters> routers;
  if (!options.expect.empty()) {
    const std::string why =
        probe::ReadBaseline(options.expect, expected, &routers);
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
                          routers, std::cerr, options.mirrorPorts);
  }

  // The web address's settings, checked before anything is heard: the
  // file, and the certificate, key and CA it names.
  probe::WebConfig webConfig;
  std::unique_ptr<probe::TlsContext> tls;
  if (!options.webConfig.empty()) {
    const std::string why = probe::ReadWebConfig(options.webConfig, webConfig);
    if (!why.empty()) {
      std::cerr << "standora-probe: " << why << '\n';
      return 2;
    }
  }
  if (webConfig.tls) {
    tls = std::make_unique<probe::TlsContext>(
        *webConfig.tls, [](const std::string& warning) {
          std::cerr << "standora-probe: warning: " + warning + "\n";
        });
    const std::string why = tls->Check();
    if (!why.empty()) {
      std::cerr << "standora-probe: " << options.webConfig
                << ": tls_server_config: " << why << '\n';
      return 2;
    }
  }

  probe::BlockStopSignals();
  std::mutex lock;
  standora::GroupModel model;
  platform::LinuxMulticastSockets sockets;
  // The web page's stream hears what the output does, and the groups as
  // they change.
  probe::EventStream stream;
  probe::StreamSink streamed(stream);
  probe::TeeSink both(out, streamed);
  const bool web = !options.metrics.empty();
  probe::LiveProbe live(sockets, model, lock, web ? both : out, std::cerr);
  std::unique_ptr<probe::WebServer> server;
  if (web) {
    live.StreamGroups(streamed);
    const auto epochOf = [&live](std::int64_t us) { return live.EpochMs(us); };
    auto metrics = std::make_shared<probe::GroupMetrics>(model, lock, epochOf,
                                                         &live.segments());
    probe::WebContent content;
    // Under the model's lock, which the stream is written under too: the
    // stream's lines before its end are in the document, the rest not.
    const probe::ProbeName self = probe::ThisProbe(options.name);
    content.groups = [&, epochOf, self] {
      std::lock_guard<std::mutex> hold(lock);
      return probe::GroupsDocument(model, epochOf, live.NowUs(), stream.end(),
                                   self);
    };
    content.events = [&, epochOf] {
      std::lock_guard<std::mutex> hold(lock);
      return probe::EventsDocument(model, epochOf, live.NowUs(), stream.end());
    };
    content.metrics = [metrics] {
      return prometheus::TextSerializer().Serialize(metrics->Collect());
    };
    server = std::make_unique<probe::WebServer>(
        std::move(content), stream, std::move(webConfig.users), tls.get());
    const std::string why = server->Start(options.metrics);
    if (!why.empty()) {
      std::cerr << "standora-probe: cannot serve on " << options.metrics
                << ": " << why << '\n';
      return 2;
    }
  }
  const int started =
      live.Start(options.interfaces, options.hellos, options.write,
                 options.mirrors);
  if (started >= 0) return started;
  live.Expect(expected, routers);
  const int status = live.Run();
  if (server) server->Stop();
  return status;
}
