// Reading a typed yes/no answer.
#pragma once

#include <optional>
#include <string_view>

namespace zelvo::ui {

// Empty (or blank) gives the default; s, sim, y, yes give true; n, não, nao,
// no give false, in any case; anything else is not an answer (nullopt).
std::optional<bool> ParseConfirmAnswer(std::string_view answer, bool default_value);

}  // namespace zelvo::ui
