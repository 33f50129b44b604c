#include "event_feed.h"

namespace probe {

EventFeed::EventFeed(const standora::GroupModel& model, OutputSink& out,
                     std::function<std::int64_t(std::int64_t)> epochOf)
    : model_(model),
      out_(out),
      epochOf_(std::move(epochOf)),
      next_(model.nextSequence()) {}

void EventFeed::Flush() {
  for (const standora::Event& e : model_.events()) {
    if (e.sequence < next_) continue;
    if (e.sequence > next_) lost_ += e.sequence - next_;
    out_.Event(epochOf_(e.timeMs), e);
    next_ = e.sequence + 1;
  }
  if (model_.nextSequence() > next_) {
    lost_ += model_.nextSequence() - next_;
    next_ = model_.nextSequence();
  }
}

}  // namespace probe
