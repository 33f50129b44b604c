// Lines for people: the time, the group and what happened, in words.
// Authentication text is written with every byte outside printable ASCII
// (and the backslash and quote) as \xNN, so nothing is hidden or lost.
#pragma once

#include <ostream>

#include "output_sink.h"

namespace probe {

class TextLines : public OutputSink {
 public:
  explicit TextLines(std::ostream& out) : out_(out) {}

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
};

// "eth0 v2 ipv6 group 30" (HSRP), "eth0 vrrp v3 ipv4 vrid 10",
// "eth0 carp ipv6 vhid 7".
std::string GroupName(std::string_view interface, const standora::GroupKey& key);
std::string GroupName(std::string_view interface, const standora::HelloRecord& h);
// `bytes` in double quotes, escaped as above.
std::string Quoted(const std::string& bytes);

}  // namespace probe
