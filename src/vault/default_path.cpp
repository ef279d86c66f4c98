#include "vault/default_path.hpp"

#include "utils/clean_path.hpp"
#include "utils/paths.hpp"

namespace zelvo::vault {

std::string DefaultVaultPath() {
  auto home = utils::HomeDir();
  if (!home) return "Zelvo";
  return utils::JoinPath(*home, "Documents/Zelvo");
}

}  // namespace zelvo::vault
