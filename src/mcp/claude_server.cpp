/*
 * Models the mcp.json of Claude Code: which servers a setup asks for, how one is written as JSON,
 * and how the file is read, changed and written back. Parse checks the shape and keeps the whole
 * document, SetServer changes one entry in it, and Serialize turns it into text. Because the
 * document stays as JSON from start to end, members unknown to zelvo survive the round trip.
 */
#include "mcp/claude_server.hpp"

#include "utils/clean_path.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::mcp {
namespace {


Error InvalidFile(std::string_view reason) {
  return Errorf("mcp.json do Claude inválido: {}", reason);
}

}  // namespace

utils::OrderedJson ToJSON(const ClaudeServer& server) {
  utils::OrderedJson out = utils::OrderedJson::object();
  if (!server.type.empty()) out["type"] = server.type;
  out["command"] = server.command;
  if (!server.args.empty()) out["args"] = server.args;
  if (!server.env.empty()) {
    utils::OrderedJson env = utils::OrderedJson::object();
    for (const auto& [key, value] : server.env) env[key] = value;
    out["env"] = std::move(env);
  }
  return out;
}

std::map<std::string, ClaudeServer> ManagedClaudeServers(const config::Setup& setup) {
  std::map<std::string, ClaudeServer> servers;
  if (setup.mcp_filesystem) {
    // With -y npx installs the package without asking; the server talks over standard input, so a
    // question there would get no answer.
    servers["zelvo-filesystem"] = {
        "stdio", "npx", {"-y", "@modelcontextprotocol/server-filesystem", setup.vault_path}, {}};
  }
  if (setup.mcp_memory) {
    // The memory file lives inside the vault: for /home/dev/Vault it is
    // /home/dev/Vault/AI/Memory/mcp-memory.jsonl.
    servers["zelvo-memory"] = {
        "stdio",
        "npx",
        {"-y", "@modelcontextprotocol/server-memory"},
        {{"MEMORY_FILE_PATH", utils::JoinPath(setup.vault_path, "AI/Memory/mcp-memory.jsonl")}}};
  }
  return servers;
}

ClaudeServer CloudAgentsClaudeServer() { return {"stdio", "zelvo", {"mcp-cloud", "serve"}, {}}; }

Result<ClaudeMCPFile> ClaudeMCPFile::Parse(std::string_view text) {
  ClaudeMCPFile file;
  if (utils::IsBlank(text)) return file;
  auto parsed = utils::ParseOrderedJSON(text);
  if (!parsed) return Fail(InvalidFile(parsed.error().message()));
  if (parsed->is_null()) return file;
  if (!parsed->is_object()) return Fail(InvalidFile("o conteúdo não é um objeto JSON"));
  auto servers = parsed->find(kServersKey);
  // A null mcpServers passes because SetServer and Serialize replace it with an object; a list or
  // a string is refused, since they would overwrite it and lose its content.
  if (servers != parsed->end() && !servers->is_null() && !servers->is_object()) {
    return Fail(InvalidFile("mcpServers não é um objeto JSON"));
  }
  // Stored after all the checks, so a caller gets either a document of known shape or an error.
  file.document_ = std::move(*parsed);
  return file;
}

void ClaudeMCPFile::SetServer(const std::string& name, const ClaudeServer& server) {
  // The lookup adds a null member when the key is missing; the next line makes it an object, as it
  // does with a null that came from the file.
  utils::OrderedJson& servers = document_[kServersKey];
  if (!servers.is_object()) servers = utils::OrderedJson::object();
  // The entry is replaced as a whole, so members added by hand to a server of this name are
  // dropped.
  servers[name] = ToJSON(server);
}

std::string ClaudeMCPFile::Serialize() const {
  // Sorting is done on a copy, which leaves the document in its own order. A file without
  // mcpServers gains an empty one in the text.
  utils::OrderedJson document = document_;
  utils::OrderedJson& servers = document[kServersKey];
  std::map<std::string, utils::OrderedJson> sorted;
  if (servers.is_object()) {
    for (const auto& [name, entry] : servers.items()) sorted.emplace(name, entry);
  }
  servers = utils::OrderedJson::object();
  for (auto& [name, entry] : sorted) servers[name] = std::move(entry);
  return utils::DumpJSONFile(document);
}

}  // namespace zelvo::mcp
