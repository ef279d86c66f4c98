/*
 * Formats the parts of a terminal screen as plain text, each function guarding against its own
 * null or blank input so that callers can chain them without checks. Nothing here clears or
 * flushes the stream; that is left to the caller.
 */
#include "ui/render.hpp"

#include "ui/trim.hpp"

namespace zelvo::ui {

void RenderStep(std::ostream* out, std::string_view title, int current, int total) {
  if (out == nullptr) return;
  // A step of 0 out of 8 loses its numbers and shows the title alone, while a numbered step is
  // written even when its title is blank.
  if (current > 0 && total > 0) {
    *out << "Etapa " << current << '/' << total << " - " << title << '\n';
  } else if (!IsBlank(title)) {
    *out << title << '\n';
  }
}

void RenderStatus(std::ostream* out, const DiagnosticStatus& status) {
  if (out == nullptr || status.empty()) return;
  *out << "Status:\n";
  for (const StatusItem& item : status) {
    if (IsBlank(item.name)) continue;
    std::string_view value = TrimSpace(item.value);
    *out << "- " << item.name << ": " << (value.empty() ? "pendente" : value) << '\n';
  }
}

void RenderPrompt(std::ostream* out, std::string_view question) {
  if (out == nullptr || IsBlank(question)) return;
  *out << '\n' << question << "\n> ";
}

void RenderError(std::ostream* out, const Error* error) {
  if (out == nullptr || error == nullptr) return;
  *out << "Erro\n\n" << error->message() << '\n';
}

}  // namespace zelvo::ui
