// Times as the probe writes them: RFC 3339, UTC, milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace probe {

// "2026-12-12T13:52:21.123Z" for milliseconds since the Unix epoch.
std::string Rfc3339Utc(std::int64_t epochMs);

}  // namespace probe
