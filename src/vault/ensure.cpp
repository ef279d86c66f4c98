#include "vault/vault.hpp"

#include "templates/templates.hpp"
#include "utils/clean_path.hpp"
#include "utils/confined_writes.hpp"
#include "utils/trim_space.hpp"
#include "vault/layout.hpp"

namespace zelvo::vault {
namespace {

constexpr const char* kTemplateDir = "vault";

// A preserved folder is the user's answer, not a failure: the skeleton goes
// on with the next folder.
Result<void> EnsureRequiredDirs(write::Writer& writer, const std::string& vault_path, bool force) {
  for (std::string_view dir : kRequiredDirs) {
    auto ensured = writer.EnsureDir(utils::JoinPath(vault_path, dir), force);
    if (!ensured && !Is(ensured.error(), write::ErrSkipped)) return ensured;
  }
  return {};
}

}  // namespace

Result<void> Ensure(write::Writer& writer, bool force, const config::Setup& setup) {
  // Joining a blank vault path would lay the skeleton out in the current
  // folder, wherever the command happens to run.
  if (utils::IsBlank(setup.vault_path)) return Fail("caminho do Vault é obrigatório");
  // A shared or cloned vault may hold planted links; the vault folder itself
  // may be a link the user chose.
  utils::ConfineWrites in_vault(setup.vault_path);
  ZELVO_TRY(EnsureRequiredDirs(writer, setup.vault_path, force));
  const templates::Data data = templates::NewData(setup);
  return templates::CopyEmbeddedDir(writer, kTemplateDir, setup.vault_path, data, force);
}

}  // namespace zelvo::vault
