#include "web_api.h"

#include <sstream>

#include "json_lines.h"
#include "time_text.h"

namespace probe {
namespace {

// The head of a document, up to the opening bracket of its list.
std::string Head(const char* list, std::int64_t epochMs,
                 std::uint64_t streamNext) {
  return "{\"version\":" + std::to_string(kApiVersion) +
         ",\"next_stream_id\":" + std::to_string(streamNext) +
         ",\"time\":\"" + Rfc3339Utc(epochMs) + "\",\"" + list + "\":[";
}

// The lines written so far as the items of a JSON list.
std::string Items(const std::string& lines) {
  std::string items;
  items.reserve(lines.size());
  for (char c : lines) items += c == '\n' ? ',' : c;
  if (!items.empty()) items.pop_back();
  return items;
}

}  // namespace

std::string GroupsDocument(
    const standora::GroupModel& model,
    const std::function<std::int64_t(std::int64_t)>& epochOf,
    std::int64_t nowUs, std::uint64_t streamNext) {
  std::ostringstream lines;
  JsonLines json(lines);
  const std::int64_t epochMs = epochOf(nowUs);
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    json.Group(epochMs, model.GroupAt(i), nowUs);
  }
  std::ostringstream routers;
  JsonLines routersJson(routers);
  routersJson.DefaultRouters(epochMs, model.defaultRouters(), nowUs);
  return Head("groups", epochMs, streamNext) + Items(lines.str()) +
         "],\"default_routers\":[" + Items(routers.str()) + "]}";
}

std::string EventsDocument(
    const standora::GroupModel& model,
    const std::function<std::int64_t(std::int64_t)>& epochOf,
    std::int64_t nowUs, std::uint64_t streamNext) {
  std::ostringstream lines;
  JsonLines json(lines);
  for (const standora::Event& e : model.events()) {
    json.Event(epochOf(e.timeUs), e);
  }
  return Head("events", epochOf(nowUs), streamNext) + Items(lines.str()) +
         "]}";
}

}  // namespace probe
