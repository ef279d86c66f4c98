// The seven roles of the agent team. The asset texts are written with each
// role's default persona name; the configured names replace them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "config/setup.hpp"

namespace zelvo::agents {

struct Role {
  std::string_view id;
  std::string_view file_name;    // FileName; the Claude Code agent file, e.g. "supervisor.md"
  std::string_view source_name;  // SourceName; the default persona name used in the asset texts
  std::string_view source_slug;  // SourceSlug; its slug
};

// In this order: supervisor, techlead, backend, frontend, qa, knowledge, bootloader.
const std::array<Role, 7>& Roles();

// The configured name of a role; empty for an unknown role id.
std::string NameFor(const config::Setup& setup, std::string_view role_id);

}  // namespace zelvo::agents
