// The page's own files, built into the binary: the probe serves them and
// fetches nothing from anywhere (probes run on networks without internet).
#pragma once

#include <string_view>

namespace probe {

extern const std::string_view kPageHtml;
extern const std::string_view kPageScript;
extern const std::string_view kPageStyle;
extern const std::string_view kPageIcon;  // the program's icon, SVG

}  // namespace probe
