/*
 * Reads a package folder into a CloudAgentDetail and stores it as one row of cloud_agents. The
 * metadata comes first, then the two instruction texts, then the remaining files, each step
 * filling the same object; the first failure ends the read, so a half-read package never reaches
 * the store. The checksum is computed only on publishing, so ReadAgentFolder returns a detail
 * without it.
 */
#include "cloud_service/agent_package.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cloud_service/input_rules.hpp"
#include "utils/digest.hpp"
#include "utils/files.hpp"
#include "utils/printable_text.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_service {
namespace {

// The first limit applies to each file read, agent.json and the instructions included. The count
// covers only package files, and the total covers those plus the instruction texts. The messages
// in ReadPackageFiles spell out 200 and 8 MiB, so they have to change together with these.
constexpr std::size_t kMaxAgentFileBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxAgentFiles = 200;
constexpr std::size_t kMaxAgentBytes = 8 * 1024 * 1024;

// Accepts 1 to 64 bytes: "note-2" passes, while "-note" and "Note" fail.
bool ValidAgentSlug(std::string_view slug) {
  if (slug.empty() || slug.size() > 64 || slug.front() == '-') return false;
  return std::all_of(slug.begin(), slug.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

Result<std::string> ReadAgentText(const std::filesystem::path& path, const std::string& shown) {
  // lstat describes the link itself; stat would follow it and let a link to a file outside the
  // package pass as a regular file.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Fail(Errorf("pacote de agente: não foi possível ler {}", shown));
  if (!S_ISREG(info.st_mode)) return Fail(Errorf("pacote de agente: {} não é um arquivo comum (links são recusados)", shown));
  std::string content = ZELVO_TRY(utils::ReadRegularFile(path.string(), kMaxAgentFileBytes));
  // NUL is valid UTF-8, so it needs a test of its own.
  if (content.find('\0') != std::string::npos || !utils::IsValidUTF8(content)) {
    return Fail(Errorf("pacote de agente: {} não é texto UTF-8", shown));
  }
  return content;
}

Result<void> ReadAgentMetadata(const std::filesystem::path& folder, cloud::CloudAgentDetail& agent) {
  std::string text = ZELVO_TRY(ReadAgentText(folder / "agent.json", "agent.json"));
  Result<utils::Json> parsed = utils::ParseJSON(text);
  if (!parsed || !parsed->is_object()) return Fail("pacote de agente: agent.json não é um objeto JSON");
  // Each key is paired with the member it fills. A key that is absent or null leaves its member as
  // it was, a value that is not text ends the read, and keys not listed are ignored.
  const std::pair<const char*, std::string*> fields[] = {
      {"slug", &agent.slug},       {"name", &agent.name},   {"role", &agent.role},
      {"description", &agent.description}, {"version", &agent.version}, {"runtime", &agent.runtime},
      {"type", &agent.type},       {"phase", &agent.phase}};
  for (const auto& [key, out] : fields) {
    auto found = parsed->find(key);
    if (found == parsed->end() || found->is_null()) continue;
    if (!found->is_string()) return Fail(Errorf("pacote de agente: agent.json: \"{}\" deve ser texto", key));
    *out = ZELVO_TRY(CleanLabel(found->get<std::string>(), key, 2000, true));
  }
  // Tested after the loop so that a missing slug, still empty, fails here too, and the name can
  // then fall back to a valid one.
  if (!ValidAgentSlug(agent.slug)) {
    return Fail("pacote de agente: agent.json: \"slug\" obrigatório, com letras minúsculas, dígitos e hífens");
  }
  if (agent.name.empty()) agent.name = agent.slug;
  return {};
}

// True when any part starts with a dot, so "docs/.cache/a.txt" is hidden as well as ".env". The
// path must be relative to the package, or a package kept under a dotted folder would be hidden
// whole.
bool IsHiddenRelative(const std::filesystem::path& relative) {
  for (const auto& part : relative) {
    if (!part.empty() && part.string().front() == '.') return true;
  }
  return false;
}

Result<void> ReadPackageFiles(const std::filesystem::path& folder, cloud::CloudAgentDetail& agent) {
  std::error_code error;
  // Starts from the instruction texts, so both must be loaded before this call or they would not
  // count towards the total.
  std::size_t total = agent.instructions.size() + agent.global_instructions.size();
  auto walk = std::filesystem::recursive_directory_iterator(folder, error);
  if (error) return Fail(Errorf("pacote de agente: não foi possível listar {}: {}", folder.string(), error.message()));
  for (auto it = walk; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) return Fail(Errorf("pacote de agente: não foi possível listar {}: {}", folder.string(), error.message()));
    std::filesystem::path relative = it->path().lexically_relative(folder);
    std::string name = relative.generic_string();
    // Tested before links, so a hidden link is skipped rather than refused; a hidden folder is not
    // entered.
    if (IsHiddenRelative(relative)) {
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    // Has to come before the is_directory test, which follows links and would take a link to a
    // folder for a folder.
    if (it->is_symlink(error)) return Fail(Errorf("pacote de agente: {} é um link; links são recusados", utils::PrintableText(name)));
    if (it->is_directory(error)) continue;
    // The whole relative path is compared, so only the top-level files are left out here;
    // "docs/instructions.md" is a package file like the others.
    if (name == "agent.json" || name == "instructions.md" || name == "global-instructions.md") continue;
    std::string content = ZELVO_TRY(ReadAgentText(it->path(), utils::PrintableText(name)));
    total += content.size();
    agent.package_files.push_back(cloud::CloudAgentFile{name, std::move(content)});
    // Both limits are inclusive: the 200th file passes and the 201st fails, and a total of exactly
    // 8 MiB passes.
    if (agent.package_files.size() > kMaxAgentFiles) return Fail("pacote de agente: mais de 200 arquivos");
    if (total > kMaxAgentBytes) return Fail("pacote de agente: mais de 8 MiB no total");
  }
  // Directory iteration has no defined order; sorting gives the stored list a stable one.
  std::sort(agent.package_files.begin(), agent.package_files.end(),
            [](const cloud::CloudAgentFile& a, const cloud::CloudAgentFile& b) { return a.path < b.path; });
  return {};
}

}  // namespace

Result<cloud::CloudAgentDetail> ReadAgentFolder(const std::string& folder_text) {
  std::filesystem::path folder(folder_text);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return Fail(Errorf("pacote de agente: pasta não encontrada: {}", folder_text));
  }
  cloud::CloudAgentDetail agent;
  ZELVO_TRY(ReadAgentMetadata(folder, agent));
  agent.instructions = ZELVO_TRY(ReadAgentText(folder / "instructions.md", "instructions.md"));
  if (utils::IsBlank(agent.instructions)) return Fail("pacote de agente: instructions.md está vazio");
  // symlink_status sees a link even when its target is missing, so a dangling link reaches
  // ReadAgentText and is refused instead of counting as an absent file.
  if (std::filesystem::exists(std::filesystem::symlink_status(folder / "global-instructions.md", error))) {
    agent.global_instructions = ZELVO_TRY(ReadAgentText(folder / "global-instructions.md", "global-instructions.md"));
  }
  ZELVO_TRY(ReadPackageFiles(folder, agent));
  return agent;
}

std::string AgentChecksum(const cloud::CloudAgentDetail& agent) {
  // OrderedJson writes keys in the order they are added, so reordering these lines would change
  // every checksum. Name, role, description, runtime, type and phase are left out: editing only
  // those keeps the checksum as it was.
  utils::OrderedJson canonical = utils::OrderedJson::object();
  canonical["slug"] = agent.slug;
  canonical["version"] = agent.version;
  canonical["instructions"] = agent.instructions;
  canonical["globalInstructions"] = agent.global_instructions;
  // Sorting a copy makes the hash independent of the caller's order and leaves that order alone.
  std::vector<cloud::CloudAgentFile> files = agent.package_files;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  utils::OrderedJson list = utils::OrderedJson::array();
  for (const auto& file : files) list.push_back(utils::OrderedJson{{"path", file.path}, {"content", file.content}});
  canonical["packageFiles"] = list;
  return "sha256:" + utils::SHA256Hex(utils::DumpJSON(canonical));
}

Result<cloud::CloudAgentDetail> PublishAgent(Store& store, cloud::CloudAgentDetail agent, utils::TimePoint now) {
  // Checked again because a caller may pass an agent that did not come from ReadAgentFolder.
  if (!ValidAgentSlug(agent.slug)) return Fail("pacote de agente: slug inválido");
  agent.checksum = AgentChecksum(agent);
  utils::OrderedJson files = utils::OrderedJson::array();
  for (const auto& file : agent.package_files) files.push_back(utils::OrderedJson{{"path", file.path}, {"content", file.content}});
  // Delete and insert share one write transaction, so replacing a package is a single change to
  // the catalogue. The 13 values are bound by position and must follow the order of the columns.
  ZELVO_TRY(store.Transaction(TransactionMode::kWrite, [&](Connection& connection) -> Result<void> {
    ZELVO_TRY(connection.Execute("DELETE FROM cloud_agents WHERE slug = ?", {agent.slug}));
    ZELVO_TRY(connection.Execute(
        "INSERT INTO cloud_agents (slug, name, role, description, version, runtime, type, phase, checksum,"
        " instructions, global_instructions, package_files, published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {agent.slug, agent.name, agent.role, agent.description, agent.version, agent.runtime, agent.type, agent.phase,
         agent.checksum, agent.instructions, agent.global_instructions, utils::DumpJSON(files),
         utils::FormatRFC3339UTC(now)}));
    return {};
  }));
  return agent;
}

Result<cloud::CloudAgentDetail> PublishAgentFolder(Store& store, const std::string& folder, utils::TimePoint now) {
  cloud::CloudAgentDetail agent = ZELVO_TRY(ReadAgentFolder(folder));
  return PublishAgent(store, std::move(agent), now);
}

}  // namespace zelvo::cloud_service
