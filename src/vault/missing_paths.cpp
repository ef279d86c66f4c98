/*
 * Checks the fixed list of expected paths against the disk one by one, creating nothing, and
 * collects those that are absent.
 */
#include "utils/clean_path.hpp"
#include "utils/paths.hpp"
#include "vault/layout.hpp"
#include "vault/vault.hpp"

namespace zelvo::vault {

std::vector<std::string> MissingPaths(const std::string& vault_path) {
  std::vector<std::string> missing;
  for (std::string_view expected : kExpectedPaths) {
    if (!utils::PathExists(utils::JoinPath(vault_path, expected))) missing.emplace_back(expected);
  }
  return missing;
}

}  // namespace zelvo::vault
