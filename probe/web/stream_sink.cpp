#include "stream_sink.h"

namespace probe {

void StreamSink::Event(std::int64_t epochMs, const standora::Event& event) {
  json_.Event(epochMs, event);
  Send();
}

void StreamSink::Group(std::int64_t epochMs, const standora::StandbyGroup& group,
                       std::int64_t nowUs) {
  json_.Group(epochMs, group, nowUs);
  Send();
}

void StreamSink::DefaultRouters(
    std::int64_t epochMs, const std::vector<standora::DefaultRouter>& routers,
    std::int64_t nowUs) {
  json_.DefaultRouters(epochMs, routers, nowUs);
  Send();
}

void StreamSink::Send() {
  // One published line per line written (default routers: one an
  // interface).
  const std::string text = text_.str();
  text_.str(std::string());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) stream_.Publish(text.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace probe
