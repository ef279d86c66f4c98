// Rewriting the default persona names of an asset text into the configured
// ones.
#pragma once

#include <string>
#include <string_view>

#include "config/setup.hpp"

namespace zelvo::agents {

// Every default persona name becomes the configured one (also inside longer
// words), and every front-matter "name: <default slug>" the slug of the
// configured name. Two passes through placeholders make any mapping safe,
// swaps included (a supervisor named Rade and a tech lead named Vael). A
// name is written as one line: its line breaks become spaces, so a name can
// never end a here-document or a front matter early.
std::string ApplyNames(std::string_view content, const config::Setup& setup);

}  // namespace zelvo::agents
