// The lines the web page's live stream sends, from the probe's thread to
// every client's: the newest `capacity` lines (JSON objects, one a line),
// each with its sequence number. Publishing never waits for a client; a
// client that falls behind the oldest line kept is told so, and a client
// that reads slowly holds no more than its own place in the ring.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace probe {

class EventStream {
 public:
  explicit EventStream(std::size_t capacity = 4096) : capacity_(capacity) {}

  // Appends a line for every client; the oldest goes past the capacity.
  void Publish(std::string line);
  // Wakes every waiting client, now and from now on: the stream ends.
  void Close();

  enum class Wait { Lines, Lagged, Idle, Closed };
  // Waits at most `timeout` for lines from sequence number `next` on and
  // appends them to `out` (at most `most`), moving `next` past them.
  // Lagged: `next` fell off the ring (it is moved to the oldest kept; the
  // client should read the state afresh); Idle: nothing came in time.
  Wait Take(std::uint64_t& next, std::vector<std::string>& out,
            std::size_t most, std::chrono::milliseconds timeout);
  // The sequence number the next line will get: a new client starts there.
  std::uint64_t end() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex lock_;
  std::condition_variable published_;
  // Shared, so that a client copies pointers under the lock and the lines
  // themselves outside it: publishing never waits for a client's copy.
  std::deque<std::shared_ptr<const std::string>> lines_;
  std::uint64_t first_ = 0;  // the sequence number of lines_.front()
  bool closed_ = false;
};

}  // namespace probe
