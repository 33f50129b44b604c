// The web page's live stream as an output: each event and group line, as
// JSON Lines writes it, published to every client of the stream; hellos
// are not streamed (a busy segment sends thousands a second).
#pragma once

#include <sstream>

#include "event_stream.h"
#include "json_lines.h"

namespace probe {

class StreamSink : public OutputSink {
 public:
  explicit StreamSink(EventStream& stream) : stream_(stream), json_(text_) {}

  void Hello(std::int64_t, std::string_view, const standora::IpAddress&,
             const standora::HelloRecord&) override {}
  void Event(std::int64_t epochMs, const standora::Event& event) override;
  void Group(std::int64_t epochMs, const standora::StandbyGroup& group,
             std::int64_t nowUs) override;
  void RouterAdvert(std::int64_t, std::string_view,
                    const standora::RouterAdvert&) override {}
  void DefaultRouters(std::int64_t epochMs,
                      const std::vector<standora::DefaultRouter>& routers,
                      std::int64_t nowUs) override;
  void Flush() override {}

 private:
  void Send();

  EventStream& stream_;
  std::ostringstream text_;
  JsonLines json_;
};

}  // namespace probe
