// Writing one document into the target folder.
//
// Every write goes through utils::UpdateFileAtomic: the note's folder is
// locked across read, change and rename (two runs of one project serialise),
// a note changed by someone else meanwhile is read and appended to again, an
// existing note keeps its owner, group and mode, a read-only note is left
// alone (utils::ErrReadOnly), and the write is done as the invoking user.
//
// Links: folders inside the target may be the user's own links (Knowledge/
// on another disk) and are followed, because the write runs with the user's
// identity, so the kernel refuses whatever the user may not write, and a
// runtime only names paths: it cannot make links. Two limits stay: the note
// itself (the last component) is never a link, and a folder that a link
// leads outside the target folder must not lie in a hidden folder (a link
// to ~/.ssh or ~/.config would hand a runtime's block the user's secrets or
// start-up files).
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>

#include "bootstrap/vault_documents.hpp"
#include "utils/clean_path.hpp"
#include "utils/file_lock.hpp"
#include "utils/files.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::bootstrap {
namespace {

constexpr std::string_view kSeparator = "\n---\n\n";
constexpr mode_t kNoteMode = 0644;

thread_local StaleTemporarySweep* active_sweep = nullptr;

// The real path of `path`, or of its nearest existing parent.
std::optional<std::string> RealPathOfNearest(std::string path) {
  while (true) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return std::string(resolved);
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    const std::string parent = utils::DirName(path);
    if (parent == path) return std::nullopt;
    path = parent;
  }
}

// Refuses a folder that a link inside the target leads into a hidden folder
// elsewhere. Checked before any folder is created there.
Result<void> RefuseHiddenDestination(const std::string& root, const std::string& folder) {
  const auto real_root = RealPathOfNearest(root);
  const auto real_folder = RealPathOfNearest(folder);
  if (!real_root || !real_folder) return Fail(Errorf("não foi possível resolver o caminho de {}", folder));
  if (IsWithinPath(*real_root, *real_folder)) return {};
  if (HiddenVaultPart(*real_folder)) {
    return Fail(Errorf("{} leva a uma pasta oculta ({}): o Bootstrap não grava através de links para pastas ocultas",
                       folder, *real_folder));
  }
  return {};
}

// Creates the note's folders (as the invoking user, 0755) once the place
// they lead to is allowed, and sweeps them of a killed run's leftovers.
Result<void> PrepareFolder(const std::string& root, const std::string& folder) {
  ZELVO_TRY(RefuseHiddenDestination(root, folder));
  ZELVO_TRY(utils::EnsureDir(folder));
  if (active_sweep != nullptr) active_sweep->Folder(folder);
  return {};
}

}  // namespace

StaleTemporarySweep::StaleTemporarySweep(std::chrono::system_clock::time_point run_start)
    : run_start_(run_start), previous_(active_sweep) {
  active_sweep = this;
}

StaleTemporarySweep::~StaleTemporarySweep() { active_sweep = previous_; }

void StaleTemporarySweep::Folder(const std::string& folder) {
  if (!swept_.insert(folder).second) return;
  // Under the folder's lock, as every update there: no zelvo run is between
  // writing a temporary file and renaming it while the sweep looks.
  auto lock = utils::LockFolder(folder, utils::kUpdateLockPatience);
  if (!lock) return;
  (void)utils::RemoveStaleTemporaries(folder, run_start_);
}

std::optional<std::string> HiddenVaultPart(std::string_view clean_path) {
  std::string_view rest = clean_path;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.starts_with('.')) return std::string(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return std::nullopt;
}

Result<std::string> CleanVaultRelPath(std::string_view rel_path) {
  std::string path(rel_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string trimmed(utils::TrimSpace(path));
  if (trimmed.starts_with('/')) trimmed.erase(0, 1);
  if (trimmed.empty() || trimmed.find('\0') != std::string::npos) return Fail("caminho de arquivo inválido");
  const std::string clean = utils::CleanPath(trimmed);
  if (clean == "." || clean == ".." || clean.starts_with("../") || clean.find("/../") != std::string::npos ||
      clean.starts_with('/')) {
    return Fail(Errorf("caminho fora do Vault bloqueado: {}", trimmed));
  }
  return clean;
}

bool IsWithinPath(const std::string& root, const std::string& target) {
  const std::string base = utils::CleanPath(root);
  const std::string full = utils::CleanPath(target);
  if (!base.starts_with('/') || !full.starts_with('/')) return false;
  const std::string rel = utils::RelativePath(base, full);
  return rel == "." || (rel != ".." && !rel.starts_with("../"));
}

VaultWrite WriteBootstrapVaultFile(const std::string& vault_path, std::string_view rel_path, std::string_view content,
                                   ExistingNote existing) {
  auto clean = CleanVaultRelPath(rel_path);
  if (!clean) return {"error", std::string(rel_path), Fail(clean.error())};
  const std::string target = utils::JoinPath(vault_path, *clean);
  if (!IsWithinPath(vault_path, target)) {
    return {"error", *clean, Fail(Errorf("arquivo fora do Vault bloqueado: {}", rel_path))};
  }
  // Only notes: a hidden part (.git, .obsidian, .zelvo, .bashrc) is where
  // code and state live, never knowledge.
  if (auto hidden = HiddenVaultPart(*clean)) {
    return {"error", *clean, Fail(Errorf("caminho oculto bloqueado ({}): {}", *hidden, *clean))};
  }
  const std::string root = utils::CleanPath(vault_path);
  if (auto folder = PrepareFolder(root, utils::DirName(target)); !folder) return {"error", *clean, folder};

  std::string status = "created";
  auto written = utils::UpdateFileAtomic(
      target,
      [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
        if (!current) {
          status = "created";
          return std::optional<std::string>(std::string(content));
        }
        if (existing == ExistingNote::kKeep) {
          status = "unchanged";
          return std::optional<std::string>();
        }
        status = "updated";
        std::string text = *current;
        if (text.empty() || !text.ends_with('\n')) text += '\n';
        text.append(kSeparator);
        text.append(content);
        return std::optional<std::string>(std::move(text));
      },
      kNoteMode);
  if (!written) return {status, *clean, Fail(written.error())};
  return {status, *clean, {}};
}

Result<void> AppendIfMissing(const std::string& root, const std::string& path, std::string_view line) {
  const std::string base = utils::CleanPath(root);
  const std::string full = utils::CleanPath(path);
  if (!IsWithinPath(base, full)) return Fail(Errorf("arquivo fora do Vault bloqueado: {}", path));
  ZELVO_TRY(PrepareFolder(base, utils::DirName(full)));
  ZELVO_TRY(utils::UpdateFileAtomic(
      full,
      [&](const std::optional<std::string>& current) -> Result<std::optional<std::string>> {
        std::string text = current.value_or(std::string());
        if (text.find(utils::TrimSpace(line)) != std::string::npos) return std::optional<std::string>();
        if (!text.empty() && !text.ends_with('\n')) text += '\n';
        text.append(line);
        return std::optional<std::string>(std::move(text));
      },
      kNoteMode));
  return {};
}

}  // namespace zelvo::bootstrap
