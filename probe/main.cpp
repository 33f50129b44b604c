// standora-probe: the standby groups of many segments, headless.
#include <iostream>

#include "json_lines.h"
#include "probe_options.h"
#include "read_mode.h"
#include "text_lines.h"

int main(int argc, char** argv) {
  probe::ProbeOptions options;
  const int parsed =
      probe::ParseProbeOptions(argc, argv, options, std::cout, std::cerr);
  if (parsed >= 0) return parsed;

  probe::JsonLines json(std::cout);
  probe::TextLines text(std::cout);
  probe::OutputSink& out =
      options.json ? static_cast<probe::OutputSink&>(json) : text;
  if (!options.read.empty()) {
    return probe::RunRead(options.read, out, options.hellos, std::cerr);
  }
  std::cerr << "standora-probe: listening live is not in this build yet; "
               "analyse a capture with --read FILE\n";
  return 2;
}
