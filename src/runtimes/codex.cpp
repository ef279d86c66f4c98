/*
 * Writes the agent team into the Codex folder and tells whether it is there. EnsureCodex settles
 * which of its three folders may be written before it writes a file, then handles AGENTS.md, the
 * prompts and the agents. For the agents, WriteAgents gets each role's spec and
 * RenderCodexAgentFile turns it into TOML text. IsCodexComplete is separate and only looks at the
 * disk.
 */
#include "agents/role.hpp"
#include "runtimes/codex.hpp"
#include "runtimes/locations.hpp"
#include "templates/templates.hpp"
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "utils/toml_string.hpp"
#include "write/writer.hpp"

namespace zelvo::runtimes {
namespace {

Result<void> WriteAgents(write::Writer& writer, const std::string& agents_dir, bool force, const config::Setup& setup) {
  for (const agents::Role& role : agents::Roles()) {
    agents::Spec spec = ZELVO_TRY(agents::SpecFromClaude(role, setup));
    std::string content = ZELVO_TRY(RenderCodexAgentFile(spec));
    // A spec with role_id "backend" goes to backend.toml, one of the names IsCodexComplete looks
    // for, so a renamed role needs a change in that list too.
    ZELVO_TRY(writer.WriteFile(utils::JoinPath(agents_dir, spec.role_id + ".toml"), content, force));
  }
  return {};
}

}  // namespace

Result<std::string> RenderCodexAgentFile(const agents::Spec& spec) {
  // The values arrive as complete TOML strings, quotes included, so that quotes or line breaks in
  // the instructions keep the file valid. A template that added its own quotes would quote them
  // twice.
  const utils::Json data = {
      {"NameLiteral", utils::QuoteTOML(spec.name)},
      {"DescriptionLiteral", utils::QuoteTOML(spec.description)},
      {"DeveloperInstructionsLiteral", utils::QuoteTOML(spec.developer_instructions)},
  };
  return templates::RenderAny("codex/agents/" + spec.role_id + ".toml.tmpl", data);
}

Result<void> EnsureCodex(write::Writer& writer, const edges::Environment& environment, bool force,
                         const config::Setup& setup) {
  const templates::Data data = templates::NewData(setup);
  const std::string codex_dir = ZELVO_TRY(runtimes::CodexDir(environment));
  if (!ZELVO_TRY(write::EnsureWritableDir(writer, codex_dir, force))) return {};
  const std::string prompts_dir = utils::JoinPath(codex_dir, "prompts");
  // Unlike the main folder, a preserved prompts or agents folder does not end the call: its flag
  // only skips that folder's files below.
  const bool write_prompts = ZELVO_TRY(write::EnsureWritableDir(writer, prompts_dir, force));
  const std::string agents_dir = utils::JoinPath(codex_dir, "agents");
  const bool write_agents = ZELVO_TRY(write::EnsureWritableDir(writer, agents_dir, force));
  ZELVO_TRY(templates::WriteRendered(writer, "codex/AGENTS.md.tmpl", utils::JoinPath(codex_dir, "AGENTS.md"), force,
                                     data));
  if (write_prompts) ZELVO_TRY(templates::CopyPromptTemplates(writer, prompts_dir, force, data));
  if (write_agents) ZELVO_TRY(WriteAgents(writer, agents_dir, force, setup));
  return {};
}

bool IsCodexComplete(const edges::Environment& environment) {
  auto codex_dir = runtimes::CodexDir(environment);
  // An unresolved folder is reported as incomplete rather than as an error.
  if (!codex_dir) return false;
  static constexpr std::string_view kRequired[] = {
      "AGENTS.md",        "agents/supervisor.toml", "agents/backend.toml",
      "agents/frontend.toml", "agents/techlead.toml", "agents/qa.toml",
      "agents/knowledge.toml", "agents/bootloader.toml", "prompts/RFC.md",
  };
  // Existence is enough, so files the user has edited still count. RFC.md is the only prompt
  // looked for.
  for (std::string_view relative : kRequired) {
    if (!utils::PathExists(utils::JoinPath(*codex_dir, relative))) return false;
  }
  return true;
}

}  // namespace zelvo::runtimes
