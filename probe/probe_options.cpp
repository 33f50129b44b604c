#include "probe_options.h"

#include <CLI/CLI.hpp>

#include "version.h"

namespace probe {
namespace {

// "erspan", "vxlan[:PORT]" or "tzsp[:PORT]"; false for anything else.
bool ParseMirror(const std::string& text, MirrorOption& m) {
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  if (kind == "erspan" || kind == "gre") {
    m.transport = standora::MirrorTransport::Gre;
    return colon == std::string::npos;
  }
  if (kind == "vxlan") {
    m.transport = standora::MirrorTransport::Vxlan;
    m.port = 4789;
  } else if (kind == "tzsp") {
    m.transport = standora::MirrorTransport::Tzsp;
    m.port = 37008;
  } else {
    return false;
  }
  if (colon == std::string::npos) return true;
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long port = std::stoul(digits);
  if (port == 0 || port > 65535) return false;
  m.port = static_cast<std::uint16_t>(port);
  return true;
}

}  // namespace

int ParseProbeOptions(int argc, const char* const* argv, ProbeOptions& o,
                      std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Watches the standby groups of HSRP, VRRP, CARP and GLBP on every "
      "segment it hears (its interfaces, their VLANs, remote mirrors) and "
      "tells what happens to them, and what the hosts are told.",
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
  app.add_option("--name", o.name,
                 "which probe this is, for people: the page shows it (and "
                 "this machine's host name) in its heading and title");
  auto* webConfig = app.add_option(
      "--web-config", o.webConfig,
      "the web address's settings, in the format Prometheus exporters read "
      "(--web.config.file): tls_server_config (certificate and key, read "
      "again when renewed; client certificates; TLS versions), "
      "basic_auth_users, each user with a bcrypt hash of its password; "
      "every path then asks for TLS and one of them");
  std::vector<std::string> mirrors;
  app.add_option("--mirror", mirrors,
                 "take the frames switches mirror to this machine, come in "
                 "on the interfaces listened on (repeatable): erspan "
                 "(ERSPAN and Ethernet over GRE, also named gre; needs "
                 "CAP_NET_RAW), "
                 "vxlan[:PORT] (default 4789), tzsp[:PORT] (default 37008); "
                 "with --read, the UDP ports to open mirrors on besides "
                 "those")
      ->type_name("KIND[:PORT]");
  read->excludes(interface)->excludes(metrics)->excludes(write);
  webConfig->needs(metrics);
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
  for (const std::string& text : mirrors) {
    MirrorOption m;
    if (!ParseMirror(text, m)) {
      err << "standora-probe: --mirror wants erspan, vxlan[:PORT] or "
             "tzsp[:PORT], not \"" << text << "\"\n";
      return 2;
    }
    o.mirrors.push_back(m);
    if (m.transport == standora::MirrorTransport::Vxlan &&
        m.port != o.mirrorPorts.vxlan) {
      o.mirrorPorts.otherVxlan = m.port;
    } else if (m.transport == standora::MirrorTransport::Tzsp &&
               m.port != o.mirrorPorts.tzsp) {
      o.mirrorPorts.otherTzsp = m.port;
    }
  }
  return -1;
}

}  // namespace probe
