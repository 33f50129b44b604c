// The probe's command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "frame_decoder.h"

namespace probe {

// A remote mirror to take (--mirror): switches send their mirrored frames
// to this machine in GRE (ERSPAN, Ethernet over GRE) or to a UDP port.
struct MirrorOption {
  standora::MirrorTransport transport = standora::MirrorTransport::Gre;
  std::uint16_t port = 0;  // VXLAN's and TZSP's; GRE has none
};

struct ProbeOptions {
  std::vector<std::string> interfaces;  // none: every suitable one
  bool json = false;                    // JSON Lines instead of text
  bool hellos = false;                  // every hello too
  std::string metrics;                  // HOST:PORT, empty for none
  std::string write;                    // pcap file of every datagram
  std::string read;                     // a capture to analyse instead
  std::string expect;                   // a baseline of group lines
  std::string webConfig;                // the web address's settings file
  std::string name;                     // which probe this is, for people
  std::vector<MirrorOption> mirrors;    // remote mirrors taken live
  // The UDP ports mirrors are read from (--read: the usual ones and those
  // --mirror names).
  standora::MirrorPorts mirrorPorts;
};

// Parses the command line into `options`. Returns -1 to go on, or the exit
// status: 0 after --help or --version (printed on `out`), 2 for a usage
// error (one line on `err`).
int ParseProbeOptions(int argc, const char* const* argv, ProbeOptions& options,
                      std::ostream& out, std::ostream& err);

}  // namespace probe
