// standora-probe --read: a capture analysed with the group model, the
// capture's time stamps as its clock; the events as they happen, then one
// group line per group as it stands at the end.
#pragma once

#include <ostream>
#include <string>

#include "output_sink.h"

namespace probe {

// The exit status: 0 after the whole capture, 2 when it cannot be read (one
// line on `err`).
int RunRead(const std::string& path, OutputSink& out, bool hellos,
            std::ostream& err);

}  // namespace probe
