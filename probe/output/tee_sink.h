// One output to two: the probe's lines and the web page's stream.
#pragma once

#include "output_sink.h"

namespace probe {

class TeeSink : public OutputSink {
 public:
  TeeSink(OutputSink& first, OutputSink& second)
      : first_(first), second_(second) {}

  void Hello(std::int64_t epochMs, std::string_view interface,
             const standora::IpAddress& source,
             const standora::HelloRecord& hello) override {
    first_.Hello(epochMs, interface, source, hello);
    second_.Hello(epochMs, interface, source, hello);
  }
  void Event(std::int64_t epochMs, const standora::Event& event) override {
    first_.Event(epochMs, event);
    second_.Event(epochMs, event);
  }
  void Group(std::int64_t epochMs, const standora::StandbyGroup& group,
             std::int64_t nowUs) override {
    first_.Group(epochMs, group, nowUs);
    second_.Group(epochMs, group, nowUs);
  }
  void RouterAdvert(std::int64_t epochMs, std::string_view interface,
                    const standora::RouterAdvert& advert) override {
    first_.RouterAdvert(epochMs, interface, advert);
    second_.RouterAdvert(epochMs, interface, advert);
  }
  void DefaultRouters(std::int64_t epochMs,
                      const std::vector<standora::DefaultRouter>& routers,
                      std::int64_t nowUs) override {
    first_.DefaultRouters(epochMs, routers, nowUs);
    second_.DefaultRouters(epochMs, routers, nowUs);
  }
  void Flush() override {
    first_.Flush();
    second_.Flush();
  }

 private:
  OutputSink& first_;
  OutputSink& second_;
};

}  // namespace probe
