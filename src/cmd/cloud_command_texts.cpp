/*
 * Small terminal helpers that take an answer from a flag or a prompt and print titles.
 */
#include "cmd/cloud_command_texts.hpp"

#include "cloud/text.hpp"
#include "ui/banner.hpp"
#include "ui/prompt.hpp"

namespace zelvo::cmd {

// A flag holding just whitespace counts as not given and leads to the prompt.
Result<std::string> FlagOrAsk(const std::string& flag, std::string_view question) {
  std::string value = cloud::TrimSpace(flag);
  if (!value.empty()) return value;
  return ui::PromptInput(question, "", ui::ValidateRequired);
}

void PrintTitle(std::ostream& out, std::string_view title) {
  ui::RenderHeader(&out);
  out << "\n" << title << "\n\n";
}

}  // namespace zelvo::cmd
