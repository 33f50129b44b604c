#include "event_feed.h"

#include <algorithm>

namespace probe {

EventFeed::EventFeed(const standora::GroupModel& model, OutputSink& out,
                     std::function<std::int64_t(std::int64_t)> epochOf)
    : model_(model),
      out_(out),
      epochOf_(std::move(epochOf)),
      next_(model.nextSequence()) {}

void EventFeed::Flush() {
  if (model_.nextSequence() == next_) return;  // nothing new: most reads
  // Events are kept in sequence order: start at the first not yet written
  // rather than walk the whole history after every read.
  const auto& events = model_.events();
  const auto first = std::lower_bound(
      events.begin(), events.end(), next_,
      [](const standora::Event& e, std::uint64_t s) { return e.sequence < s; });
  for (auto it = first; it != events.end(); ++it) {
    const standora::Event& e = *it;
    if (e.sequence > next_) lost_ += e.sequence - next_;
    out_.Event(epochOf_(e.timeUs), e);
    next_ = e.sequence + 1;
  }
  if (model_.nextSequence() > next_) {
    lost_ += model_.nextSequence() - next_;
    next_ = model_.nextSequence();
  }
}

}  // namespace probe
