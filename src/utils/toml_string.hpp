// TOML basic strings for the files Codex CLI reads (config.toml and the agent
// files). The form is the %q form of QuoteEscaped wherever TOML accepts it; the
// escapes TOML lacks (\a, \v, \xNN) are written as \u00NN, and bytes that are
// not UTF-8, which a TOML file cannot hold, become U+FFFD (as in JSON files).
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

std::string QuoteTOML(std::string_view text);

}  // namespace zelvo::utils
