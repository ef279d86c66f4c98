/*
 * Puts the vault under the home folder, or falls back to a relative name that depends on the
 * folder the command runs in.
 */
#include "vault/default_path.hpp"

#include "edges/home_folder.hpp"
#include "utils/clean_path.hpp"

namespace zelvo::vault {

std::string DefaultVaultPath(const edges::Environment& environment) {
  auto home = edges::HomeFolder(environment);
  if (!home) return "Zelvo";
  return utils::JoinPath(*home, "Documents/Zelvo");
}

}  // namespace zelvo::vault
