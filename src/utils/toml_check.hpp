// Whether a text is a TOML document that Codex CLI (and any TOML reader)
// will accept; checked before a config.toml is written.
#pragma once

#include <string_view>

#include "utils/error.hpp"

namespace zelvo::utils {

// Fails with "linha L, coluna C: <motivo do leitor TOML>".
Result<void> CheckTOML(std::string_view text);

}  // namespace zelvo::utils
