// JSON Lines: one object per line with "type" ("hello", "event" or
// "group"), "time" (RFC 3339, UTC, milliseconds), "interface", "version",
// "family" and "group"; addresses in their usual text. Authentication text
// is written byte for byte, each byte as the character of the same number
// (U+0000 to U+00FF), so no byte is lost or altered and every line is valid
// JSON: a script gets the bytes back by encoding the string as Latin-1.
#pragma once

#include <ostream>
#include <string>

#include "output_sink.h"

namespace probe {

class JsonLines : public OutputSink {
 public:
  explicit JsonLines(std::ostream& out) : out_(out) {}

  void Hello(std::int64_t epochMs, std::string_view interface,
             const standora::IpAddress& source,
             const standora::HelloRecord& hello) override;
  void Event(std::int64_t epochMs, const standora::Event& event) override;
  void Group(std::int64_t epochMs, const standora::StandbyGroup& group,
             std::int64_t nowUs) override;
  void RouterAdvert(std::int64_t epochMs, std::string_view interface,
                    const standora::RouterAdvert& advert) override;
  void DefaultRouters(std::int64_t epochMs,
                      const std::vector<standora::DefaultRouter>& routers,
                      std::int64_t nowUs) override;
  void Flush() override { out_.flush(); }

 private:
  std::ostream& out_;
  std::string line_;  // a hello line, built here
};

}  // namespace probe
