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

std::vector<std::string> PreflightDetails(const machine::Info& info);
std::vector<std::string> SecurityNotice();

// "Codex", "Claude" or "Claude + Codex".
std::string InitRuntimeLabel(const config::AgentChoice& choice);
std::string InstalledStatus(bool installed);
std::string OkMissing(bool ok);
std::string YesNo(bool yes);
std::string ValueOrDash(const std::string& value);
std::string SelectedStatus(bool selected, const std::string& status);

}  // namespace zelvo::cmd
