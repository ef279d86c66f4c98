// The address of the Zelvo Cloud API every client talks to.
#pragma once

#include <string>
#include <string_view>

#include "edges/environment.hpp"

namespace zelvo::cloud {

// The service's production address, a build setting.
std::string DefaultBaseURL();

// `raw` trimmed, else ZELVO_CLOUD_API_URL, else the default; "https://" in
// front when there is no scheme; query and fragment dropped; trailing
// slashes removed; "/api/v1" as the path when there is none. Text that does
// not parse as a URL with a host, or any text when libcurl is not installed,
// is only stripped of trailing slashes.
std::string NormalizeBaseURL(std::string_view raw, const edges::Environment& environment);

}  // namespace zelvo::cloud
