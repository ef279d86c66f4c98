// The fixed texts of the init screen: diagnosis lines, security notice and
// the small wording helpers of the status table.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "machine/preflight.hpp"

namespace zelvo::cmd {

// The steps of the init screen.
inline constexpr int kTotalSteps = 8;

std::vector<std::string> preflightDetails(const machine::Info& info);
std::vector<std::string> securityNotice();

// "Codex", "Claude" or "Claude + Codex".
std::string initRuntimeLabel(const config::AgentChoice& choice);
std::string installedStatus(bool installed);
std::string okMissing(bool ok);
std::string yesNo(bool yes);
std::string valueOrDash(const std::string& value);
std::string selectedStatus(bool selected, const std::string& status);

}  // namespace zelvo::cmd
