// What the probe's web address serves and streams, without a network: the
// routes of every method and path, the stream's ring as fast and slow
// clients read it, and the groups written to it as they change.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "event_stream.h"
#include "group_changes.h"
#include "web_routes.h"

namespace {

using namespace probe;

struct RouteCase {
  const char* method;
  const char* path;
  int status;
  Resource resource;
  bool head;
};

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, AreReadOnlyAndExact) {
  const RouteCase& c = GetParam();
  const Route r = RouteRequest(c.method, c.path);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.resource, c.resource);
  EXPECT_EQ(r.head, c.head);
}

INSTANTIATE_TEST_SUITE_P(
    All, Routes,
    ::testing::Values(
        RouteCase{"GET", "/", 200, Resource::Page, false},
        RouteCase{"HEAD", "/", 200, Resource::Page, true},
        RouteCase{"GET", "/app.js", 200, Resource::Script, false},
        RouteCase{"GET", "/app.css", 200, Resource::Style, false},
        RouteCase{"GET", "/icon.svg", 200, Resource::Icon, false},
        RouteCase{"GET", "/api/groups", 200, Resource::Groups, false},
        RouteCase{"HEAD", "/api/events", 200, Resource::Events, true},
        RouteCase{"GET", "/events", 200, Resource::Stream, false},
        RouteCase{"GET", "/metrics", 200, Resource::Metrics, false},
        // Read-only: every other method on a resource.
        RouteCase{"POST", "/api/groups", 405, Resource::Groups, false},
        RouteCase{"PUT", "/", 405, Resource::Page, false},
        RouteCase{"DELETE", "/events", 405, Resource::Stream, false},
        RouteCase{"OPTIONS", "/metrics", 405, Resource::Metrics, false},
        RouteCase{"get", "/", 405, Resource::Page, false},
        // Nothing else, however near.
        RouteCase{"GET", "", 404, Resource::None, false},
        RouteCase{"GET", "/api", 404, Resource::None, false},
        RouteCase{"GET", "/api/groups/", 404, Resource::None, false},
        RouteCase{"GET", "/index.html", 404, Resource::None, false},
        RouteCase{"POST", "/nowhere", 404, Resource::None, false}));

std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(std::to_string(i));
  return out;
}

constexpr std::chrono::milliseconds kNoWait{0};

TEST(EventStream, EachClientReadsAtItsOwnPace) {
  EventStream stream(8);
  std::uint64_t fast = stream.end(), slow = stream.end();
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) stream.Publish(std::to_string(i));
  EXPECT_EQ(stream.Take(fast, got, 2, kNoWait), EventStream::Wait::Lines);
  EXPECT_EQ(got, Numbers(0, 2));
  EXPECT_EQ(stream.Take(fast, got, 10, kNoWait), EventStream::Wait::Lines);
  EXPECT_EQ(got, Numbers(0, 3));
  EXPECT_EQ(stream.Take(fast, got, 10, kNoWait), EventStream::Wait::Idle);
  // The slow client has its lines still.
  got.clear();
  EXPECT_EQ(stream.Take(slow, got, 10, kNoWait), EventStream::Wait::Lines);
  EXPECT_EQ(got, Numbers(0, 3));
  EXPECT_EQ(slow, 3u);
}

// Publishing never waits for a client: one that falls behind the ring is
// told so and goes on from the oldest line kept.
TEST(EventStream, AClientFallenBehindIsToldAndGoesOnFromTheOldest) {
  EventStream stream(4);
  std::uint64_t next = stream.end();
  for (int i = 0; i < 10; ++i) stream.Publish(std::to_string(i));
  EXPECT_EQ(stream.end(), 10u);
  std::vector<std::string> got;
  EXPECT_EQ(stream.Take(next, got, 10, kNoWait), EventStream::Wait::Lagged);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(next, 6u);
  EXPECT_EQ(stream.Take(next, got, 10, kNoWait), EventStream::Wait::Lines);
  EXPECT_EQ(got, Numbers(6, 10));
}

TEST(EventStream, AWaitingClientWakesForALineAndForTheEnd) {
  EventStream stream;
  std::uint64_t next = stream.end();
  std::vector<std::string> got;
  EventStream::Wait first{}, second{};
  std::atomic<bool> tookFirst{false};
  std::thread client([&] {
    first = stream.Take(next, got, 10, std::chrono::seconds(30));
    tookFirst = true;
    second = stream.Take(next, got, 10, std::chrono::seconds(30));
  });
  stream.Publish("one");
  // The client takes "one" (waiting for it, or finding it there), then
  // waits again until the stream ends.
  while (!tookFirst) std::this_thread::yield();
  stream.Close();
  client.join();
  EXPECT_EQ(first, EventStream::Wait::Lines);
  EXPECT_EQ(second, EventStream::Wait::Closed);
  EXPECT_EQ(got, std::vector<std::string>{"one"});
}

// ---- the groups written to the stream as they change ----

class Recorder : public OutputSink {
 public:
  void Hello(std::int64_t, std::string_view, const standora::IpAddress&,
             const standora::HelloRecord&) override {}
  void Event(std::int64_t, const standora::Event&) override {}
  void Group(std::int64_t, const standora::StandbyGroup& g,
             std::int64_t) override {
    groups.push_back(g.key.group);
  }
  void RouterAdvert(std::int64_t, std::string_view,
                    const standora::RouterAdvert&) override {}
  void DefaultRouters(std::int64_t, const std::vector<standora::DefaultRouter>&,
                      std::int64_t) override {}
  void Flush() override {}
  std::vector<int> groups;
};

standora::HelloRecord Hello(std::uint16_t group, standora::RouterState state) {
  standora::HelloRecord h;
  h.group = group;
  h.state = state;
  h.priority = 100;
  h.helloMs = 3000;
  h.holdMs = 10000;
  const std::uint8_t vip[4] = {10, 0, 0, static_cast<std::uint8_t>(group)};
  h.virtualIp = standora::IpAddress::V4(vip);
  return h;
}

standora::IpAddress Router(std::uint8_t last) {
  const std::uint8_t a[4] = {10, 0, 1, last};
  return standora::IpAddress::V4(a);
}

TEST(GroupChanges, WritesTheGroupsThatChangedAtMostOncePerInterval) {
  standora::GroupModel model;
  Recorder out;
  GroupChanges changes(out, [](std::int64_t us) { return us / 1000; }, 1000);
  std::int64_t now = 1'000'000;
  using standora::RouterState;
  model.Heard("eth0", Router(1), Hello(1, RouterState::Active), now);
  model.Heard("eth0", Router(2), Hello(2, RouterState::Active), now);
  changes.Flush(model, now);
  EXPECT_EQ(out.groups, (std::vector<int>{1, 2}));
  // A hello that repeats the last changes nothing.
  out.groups.clear();
  model.Heard("eth0", Router(1), Hello(1, RouterState::Active), now += 2000);
  changes.Flush(model, now);
  EXPECT_TRUE(out.groups.empty());
  // Group 2 changes twice within the interval: written once, after it.
  model.Heard("eth0", Router(3), Hello(2, RouterState::Standby), now += 10);
  changes.Flush(model, now);
  EXPECT_EQ(out.groups, (std::vector<int>{2}));
  out.groups.clear();
  model.Heard("eth0", Router(4), Hello(2, RouterState::Speak), now += 10);
  changes.Flush(model, now);
  EXPECT_TRUE(out.groups.empty());
  changes.Flush(model, now += 1000);
  EXPECT_EQ(out.groups, (std::vector<int>{2}));
}

// What time alone changes (a router gone silent) comes with the tick.
TEST(GroupChanges, WritesAGroupChangedByTheTick) {
  standora::GroupModel model;
  Recorder out;
  GroupChanges changes(out, [](std::int64_t us) { return us / 1000; }, 0);
  using standora::RouterState;
  std::int64_t now = 1'000'000;
  model.Heard("eth0", Router(1), Hello(1, RouterState::Active), now);
  // Group 2 healthy: an active router and a standby, on time.
  model.Heard("eth0", Router(2), Hello(2, RouterState::Active), now);
  model.Heard("eth0", Router(3), Hello(2, RouterState::Standby), now);
  changes.Flush(model, now);
  out.groups.clear();
  model.Tick(now += 1'000'000);
  changes.Flush(model, now);
  EXPECT_TRUE(out.groups.empty()) << "nothing changed yet";
  // Group 2 on time, router 1 silent: past its hold time (10 s) at 11 s.
  for (std::int64_t at = 4'000'000; at <= 10'000'000; at += 3'000'000) {
    model.Heard("eth0", Router(2), Hello(2, RouterState::Active), at);
    model.Heard("eth0", Router(3), Hello(2, RouterState::Standby), at);
  }
  model.Tick(now = 12'000'000);
  changes.Flush(model, now);
  EXPECT_EQ(out.groups, (std::vector<int>{1}));
}

TEST(GroupChanges, AfterAllIsForgottenEveryGroupIsNew) {
  standora::GroupModel model;
  Recorder out;
  GroupChanges changes(out, [](std::int64_t us) { return us / 1000; }, 0);
  using standora::RouterState;
  model.Heard("eth0", Router(1), Hello(1, RouterState::Active), 1);
  changes.Flush(model, 1);
  model.Clear();
  model.Heard("eth0", Router(1), Hello(7, RouterState::Active), 2);
  out.groups.clear();
  changes.Flush(model, 2);
  EXPECT_EQ(out.groups, (std::vector<int>{7}));
}

}  // namespace
