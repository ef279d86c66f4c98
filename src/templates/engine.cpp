/*
 * Parses a template text and executes it in one call; a parse error returns before any field is
 * looked up.
 */
#include "templates/engine.hpp"

#include "templates/template_syntax.hpp"

namespace zelvo::templates {

Result<std::string> ExecuteTemplate(std::string_view name, std::string_view text,
                                    const utils::Json& data) {
  ParsedTemplate parsed = ZELVO_TRY(ParseTemplate(name, text));
  return ExecuteParsed(parsed, data);
}

}  // namespace zelvo::templates
