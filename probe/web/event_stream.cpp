#include "event_stream.h"

#include <algorithm>

namespace probe {

void EventStream::Publish(std::string line) {
  auto shared = std::make_shared<const std::string>(std::move(line));
  {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(std::move(shared));
    if (lines_.size() > capacity_) {
      lines_.pop_front();
      ++first_;
    }
  }
  published_.notify_all();
}

void EventStream::Close() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
  }
  published_.notify_all();
}

std::uint64_t EventStream::end() const {
  std::lock_guard<std::mutex> hold(lock_);
  return first_ + lines_.size();
}

EventStream::Wait EventStream::Take(std::uint64_t& next,
                                    std::vector<std::string>& out,
                                    std::size_t most,
                                    std::chrono::milliseconds timeout) {
  std::vector<std::shared_ptr<const std::string>> taken;
  {
    std::unique_lock<std::mutex> hold(lock_);
    // A client behind the ring has lines too (it is told it lagged).
    const auto ready = [&] {
      return closed_ || next < first_ + lines_.size();
    };
    if (!published_.wait_for(hold, timeout, ready)) return Wait::Idle;
    if (closed_) return Wait::Closed;
    if (next < first_) {
      next = first_;
      return Wait::Lagged;
    }
    const std::uint64_t end = first_ + lines_.size();
    taken.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(end - next, most)));
    for (; next < end && most > 0; ++next, --most) {
      taken.push_back(lines_[static_cast<std::size_t>(next - first_)]);
    }
  }
  for (const auto& line : taken) out.push_back(*line);
  return Wait::Lines;
}

}  // namespace probe
