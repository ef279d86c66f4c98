/*
 * Turns a path from a request into an absolute one, refusing blank text and variable references
 * before the home folder is looked up.
 */
#include "studio/received_path.hpp"

#include "edges/home_folder.hpp"
#include "utils/clean_path.hpp"
#include "utils/expand_env.hpp"
#include "utils/paths.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::studio {

Result<std::string> ExpandReceivedPath(const edges::Environment& environment, const std::string& path) {
  const std::string trimmed(utils::TrimSpace(path));
  if (trimmed.empty()) return Fail("caminho é obrigatório");
  // The expansion serves only as a test. Its text is dropped, so no variable's value reaches the
  // error.
  if (utils::ExpandEnvironment(trimmed) != trimmed) {
    return Fail("caminho com referência a variável de ambiente ($NOME) não é aceito: informe o caminho completo");
  }
  std::string expanded = trimmed;
  if (trimmed == "~" || trimmed.starts_with("~/")) {
    auto home = edges::HomeFolder(environment);
    if (!home) return Fail("não foi possível determinar o diretório home para expandir ~");
    // `~/notes` joins "notes" to the home folder; `~ana` matches neither form and stays literal.
    expanded = trimmed == "~" ? *home : utils::JoinPath(*home, trimmed.substr(2));
  }
  auto absolute = utils::AbsolutePath(expanded);
  if (!absolute) return Fail(absolute.error());
  return *absolute;
}

}  // namespace zelvo::studio
