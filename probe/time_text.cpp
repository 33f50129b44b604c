#include "time_text.h"

#include <cstdio>
#include <ctime>

namespace probe {

std::string Rfc3339Utc(std::int64_t epochMs) {
  std::int64_t seconds = epochMs / 1000;
  std::int64_t ms = epochMs % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

}  // namespace probe
