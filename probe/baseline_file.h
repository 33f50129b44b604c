// A baseline of the network: the `group` lines that `--read --json` (or a
// run with --json) prints, one JSON object a line. Each names a group by
// interface, version, family and number, its routers and its active
// router; `default-routers` lines name an interface's expected IPv6 default
// routers; lines of other types are passed over.
#pragma once

#include <string>
#include <vector>

#include "group_key.h"
#include "standby_group.h"

namespace probe {

struct ExpectedGroup {
  standora::GroupKey key;
  standora::Expectation expectation;
};

// An interface's expected IPv6 default routers, from a `default-routers`
// line: any other one heard there is unexpected.
struct ExpectedRouters {
  std::string interface;
  std::vector<standora::IpAddress> sources;
};

// Reads the baseline at `path` into `groups` (and, when given, the
// default-routers lines into `routers`). Returns "" when it is whole, else
// what is wrong: "PATH: cannot open it: …", "PATH:LINE: not JSON: …",
// "PATH:LINE: a group line needs …".
std::string ReadBaseline(const std::string& path,
                         std::vector<ExpectedGroup>& groups,
                         std::vector<ExpectedRouters>* routers = nullptr);

}  // namespace probe
