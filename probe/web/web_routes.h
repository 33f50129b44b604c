// What the probe's web address serves, by method and path: read-only, so
// GET and HEAD alone (405 otherwise), and only the resources below (404
// otherwise). The query string is not part of the path.
#pragma once

#include <string_view>

namespace probe {

enum class Resource {
  Page,      // "/": the page
  Script,    // "/app.js"
  Style,     // "/app.css"
  Icon,      // "/icon.svg": the program's icon
  Groups,    // "/api/groups": every group, JSON
  Events,    // "/api/events": the events the model holds, JSON
  Stream,    // "/events": events and changed groups as they happen (SSE)
  Metrics,   // "/metrics": Prometheus' text format
  None,
};

struct Route {
  int status = 404;  // 200, 404 or 405
  Resource resource = Resource::None;
  bool head = false;  // headers only
};

Route RouteRequest(std::string_view method, std::string_view path);

}  // namespace probe
