// Pieces of a JSON text as they were written. A request's id goes back to
// the client byte for byte, so it is cut out of the text rather than
// re-encoded from the parsed value (which would turn 1.0 into 1 or an
// escaped text into its plain form).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zelvo::cloud_agents {

// The text of the member `key` of the object `object` (the last one when the
// key repeats, as the parser keeps it); nullopt when absent. `object` must be
// valid JSON (parse it first).
std::optional<std::string_view> RawMember(std::string_view object, std::string_view key);

// The texts of the elements of the list `list`, which must be valid JSON.
std::vector<std::string_view> RawElements(std::string_view list);

}  // namespace zelvo::cloud_agents
