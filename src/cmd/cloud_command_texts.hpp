// What the cloud commands (account, workspace, mcp-cloud) share in talking
// to the user: a value from its flag or asked for, the titled header, and
// the help of --api-url.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::cmd {

inline constexpr const char* kAPIURLHelp = "URL da API Zelvo Cloud";

// The flag trimmed, else asked for in the terminal (an answer is required).
Result<std::string> FlagOrAsk(const std::string& flag, std::string_view question);

// The banner, then the title between blank lines.
void PrintTitle(std::ostream& out, std::string_view title);

}  // namespace zelvo::cmd
