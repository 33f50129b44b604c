// Times as the probe writes them: RFC 3339, UTC, milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace probe {

// "2026-12-12T13:52:21.123Z" for milliseconds since the Unix epoch.
std::string Rfc3339Utc(std::int64_t epochMs);
// The same, appended to `out`. Lines come many a second: the date and time
// of day are worked out once a second (per thread).
void AppendRfc3339Utc(std::string& out, std::int64_t epochMs);

}  // namespace probe
