#include "probe_options.h"

#include <CLI/CLI.hpp>

#include "version.h"

namespace probe {

int ParseProbeOptions(int argc, const char* const* argv, ProbeOptions& o,
                      std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Watches HSRP standby groups on every segment it is joined to and "
      "tells what happens to them.",
      "standora-probe"};
  app.set_version_flag("--version", std::string(kProbeVersion));
  auto* interface =
      app.add_option("-i,--interface", o.interfaces,
                     "interface to listen on (repeatable; default: every "
                     "interface that is up, not loopback, with an IPv4 or an "
                     "IPv6 link-local address)");
  app.add_flag("--json", o.json, "JSON Lines instead of lines for people");
  app.add_flag("--hellos", o.hellos, "every hello too, not only events");
  auto* metrics = app.add_option(
      "--metrics,--listen", o.metrics,
      "web address HOST:PORT: the page (/), its JSON API (/api/groups, "
      "/api/events), the live stream (/events) and Prometheus metrics "
      "(/metrics)");
  auto* write =
      app.add_option("--write", o.write, "pcap file of every datagram heard");
  auto* read = app.add_option(
      "--read", o.read, "analyse a pcap or pcapng capture instead, then exit");
  app.add_option("--expect", o.expect,
                 "group lines (as --read --json prints them) that say which "
                 "routers each group has and which is active: others are "
                 "problems");
  read->excludes(interface)->excludes(metrics)->excludes(write);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << kProbeVersion << '\n';
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "standora-probe: " << e.what() << '\n';
    return 2;
  }
  if (!o.metrics.empty() && o.metrics.rfind(':') == std::string::npos) {
    err << "standora-probe: --metrics wants HOST:PORT, not \"" << o.metrics
        << "\"\n";
    return 2;
  }
  return -1;
}

}  // namespace probe
