#include "link_frame.h"

namespace standora {

const char* PreferenceName(RouterPreference preference) {
  switch (preference) {
    case RouterPreference::Low:
      return "low";
    case RouterPreference::Medium:
      return "medium";
    case RouterPreference::High:
      return "high";
  }
  return "";
}

}  // namespace standora
