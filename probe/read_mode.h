// standora-probe --read: a capture analysed with the group model, the
// capture's time stamps as its clock; the events as they happen, then one
// group line per group as it stands at the end.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "baseline_file.h"
#include "frame_decoder.h"

#include "output_sink.h"

namespace probe {

// The exit status: 0 after the whole capture, 2 when it cannot be read (one
// line on `err`). The `expected` groups and default `routers` are held
// against what the capture shows from its first datagram on. Mirrors are
// opened on the UDP ports `ports` names, and GRE.
int RunRead(const std::string& path, OutputSink& out, bool hellos,
            const std::vector<ExpectedGroup>& expected,
            const std::vector<ExpectedRouters>& routers, std::ostream& err,
            const standora::MirrorPorts& ports = standora::MirrorPorts());

}  // namespace probe
