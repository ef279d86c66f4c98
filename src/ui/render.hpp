// The pieces of a screen, each written to a writer that may be null (then
// nothing is written).
#pragma once

#include <ostream>
#include <string_view>

#include "ui/status.hpp"
#include "utils/error.hpp"

namespace zelvo::ui {

// "Etapa 2/8 - Título" when both numbers are positive, else the bare title
// when it is not blank, else nothing.
void RenderStep(std::ostream* out, std::string_view title, int current, int total);

// "Status:" and one "- nome: valor" line per named row ("pendente" for a
// blank value). Nothing for an empty table.
void RenderStatus(std::ostream* out, const DiagnosticStatus& status);

// An empty line, the question, and "> " waiting on the same line. Nothing for
// a blank question.
void RenderPrompt(std::ostream* out, std::string_view question);

// "Erro", an empty line and the error's text. Nothing when `error` is null.
void RenderError(std::ostream* out, const Error* error);

}  // namespace zelvo::ui
