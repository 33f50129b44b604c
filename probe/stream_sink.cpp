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

void StreamSink::Send() {
  std::string line = text_.str();
  text_.str(std::string());
  if (!line.empty() && line.back() == '\n') line.pop_back();
  stream_.Publish(std::move(line));
}

}  // namespace probe
