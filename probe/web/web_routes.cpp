#include "web_routes.h"

#include <array>
#include <utility>

namespace probe {

Route RouteRequest(std::string_view method, std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, Resource>, 8>
      kPaths{{{"/", Resource::Page},
              {"/app.js", Resource::Script},
              {"/app.css", Resource::Style},
              {"/icon.svg", Resource::Icon},
              {"/api/groups", Resource::Groups},
              {"/api/events", Resource::Events},
              {"/events", Resource::Stream},
              {"/metrics", Resource::Metrics}}};
  Route r;
  for (const auto& [p, resource] : kPaths) {
    if (p == path) r.resource = resource;
  }
  if (r.resource == Resource::None) return r;
  if (method != "GET" && method != "HEAD") {
    r.status = 405;
    return r;
  }
  r.status = 200;
  r.head = method == "HEAD";
  return r;
}

}  // namespace probe
