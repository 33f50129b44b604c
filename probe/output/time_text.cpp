#include "time_text.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace probe {

std::string Rfc3339Utc(std::int64_t epochMs) {
  std::string out;
  AppendRfc3339Utc(out, epochMs);
  return out;
}

void AppendRfc3339Utc(std::string& out, std::int64_t epochMs) {
  std::int64_t seconds = epochMs / 1000;
  int ms = static_cast<int>(epochMs % 1000);
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  // "YYYY-MM-DDTHH:MM:SS" of the second last written.
  thread_local std::int64_t cachedSecond = std::numeric_limits<std::int64_t>::min();
  thread_local char cached[48];
  thread_local int cachedLength = 0;
  if (seconds != cachedSecond) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    cachedLength = std::snprintf(
        cached, sizeof cached, "%04d-%02d-%02dT%02d:%02d:%02d",
        utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
        utc.tm_min, utc.tm_sec);
    cachedSecond = seconds;
  }
  out.append(cached, static_cast<std::size_t>(cachedLength));
  out.push_back('.');
  out.push_back(static_cast<char>('0' + ms / 100));
  out.push_back(static_cast<char>('0' + ms / 10 % 10));
  out.push_back(static_cast<char>('0' + ms % 10));
  out.push_back('Z');
}

}  // namespace probe
