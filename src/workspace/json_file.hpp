// The JSON files a workspace folder keeps under .zelvo/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::workspace {

// <root>/<relative> as two-space indented JSON plus one line feed, mode
// 0644, folders 0755, replaced whole (see WriteFileInFolder).
Result<void> WriteJSONFile(const std::string& root, std::string_view relative, const utils::OrderedJson& value);

// The file's bytes; empty when the file does not exist.
Result<std::optional<std::string>> ReadOptionalFile(const std::string& path);

}  // namespace zelvo::workspace
