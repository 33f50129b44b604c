#include "web_api.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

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

ProbeName ThisProbe(const std::string& name) {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return ProbeName{host, name};
}

std::string GroupsDocument(
    const standora::GroupModel& model,
    const std::function<std::int64_t(std::int64_t)>& epochOf,
    std::int64_t nowUs, std::uint64_t streamNext, const ProbeName& probe) {
  std::ostringstream lines;
  JsonLines json(lines);
  const std::int64_t epochMs = epochOf(nowUs);
  for (std::size_t i = 0; i < model.GroupCount(); ++i) {
    json.Group(epochMs, model.GroupAt(i), nowUs);
  }
  std::ostringstream routers;
  JsonLines routersJson(routers);
  routersJson.DefaultRouters(epochMs, model.defaultRouters(), nowUs);
  nlohmann::json who = {{"host", probe.host}, {"name", nullptr}};
  if (!probe.name.empty()) who["name"] = probe.name;
  std::string head = Head("groups", epochMs, streamNext);
  // The probe before the groups: {"version":..,"probe":{..},"groups":[
  const std::size_t groupsAt = head.rfind("\"groups\":[");
  head.insert(groupsAt,
              "\"probe\":" +
                  who.dump(-1, ' ', false,
                           nlohmann::json::error_handler_t::replace) +
                  ",");
  return head + Items(lines.str()) + "],\"default_routers\":[" +
         Items(routers.str()) + "]}";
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
