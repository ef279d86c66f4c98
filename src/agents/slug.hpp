// The file-name and front-matter form of a persona name.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::agents {

// Trimmed and lower-cased; ASCII letters and digits kept, every other
// character (accented letters too) a dash, never two in a row, none at the
// ends; "zelvo" when nothing is left. "Tech Lead" -> "tech-lead",
// "João" -> "jo-o".
std::string Slug(std::string_view value);

}  // namespace zelvo::agents
