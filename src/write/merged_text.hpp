// The text written when new content is merged into (or appended to) a file.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::write {

// The existing text unchanged when it already contains `addition`;
// otherwise the existing text, two line breaks and `addition`.
std::string MergedText(std::string_view existing, std::string_view addition);

}  // namespace zelvo::write
