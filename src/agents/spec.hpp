// One persona as both runtimes see it, derived from its Claude Code agent
// template so that Claude Code and Codex CLI share a single definition.
#pragma once

#include <string>
#include <string_view>

#include "agents/role.hpp"
#include "config/setup.hpp"
#include "utils/error.hpp"

namespace zelvo::agents {

struct Spec {
  std::string role_id;  // RoleID
  std::string name;     // the configured name
  std::string description;
  std::string developer_instructions;  // DeveloperInstructions
};

// The role's template from claude/agents-template/, with the configured
// names, split into its front-matter description and its body. A template
// that does not split fails with "<asset path> inválido: <reason>".
Result<Spec> SpecFromClaude(const Role& role, const config::Setup& setup);

struct AgentParts {
  std::string description;
  std::string body;  // trimmed, ending with one line feed
};

// Splits an agent file into the description of its front matter and its
// body. Without a front matter the description is empty. A front matter
// without its closing "---" line fails with "frontmatter sem fechamento";
// one without a non-empty description with "description ausente no
// frontmatter".
Result<AgentParts> SplitClaudeAgent(std::string_view content);

}  // namespace zelvo::agents
