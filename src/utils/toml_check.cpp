/*
 * Parses the text with toml++ and discards the document, so the caller gets only the verdict, with
 * the parser's exceptions turned into a failed Result.
 */
#include "utils/toml_check.hpp"

#include <toml++/toml.h>

namespace zelvo::utils {

Result<void> CheckTOML(std::string_view text) {
  try {
    (void)toml::parse(text);
  } catch (const toml::parse_error& error) {
    return Fail(Errorf("linha {}, coluna {}: {}", error.source().begin.line, error.source().begin.column,
                       error.description()));
  } catch (const std::exception& error) {
    return Fail(Errorf("TOML inválido: {}", error.what()));
  }
  return {};
}

}  // namespace zelvo::utils
