/*
 * Checks the exact text that the render functions put on a caller's stream for the step line, the
 * status table, the question and the error. Tests that inspect output give a fresh string stream
 * to one call and compare its whole contents, so a missing newline or a stray space fails. Blank
 * input and a missing error must leave the stream empty, and a null stream must be tolerated.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ui/render.hpp"

namespace zelvo::ui {
namespace {

struct StepCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  std::string name;
  std::string title;
  int current;
  int total;
  std::string expected;
};

class RenderStepCases : public ::testing::TestWithParam<StepCase> {};

TEST_P(RenderStepCases, WritesTheStepLine) {
  const StepCase& c = GetParam();
  std::ostringstream out;
  RenderStep(&out, c.title, c.current, c.total);
  EXPECT_EQ(out.str(), c.expected);
}

// The number shows only when both counts are above zero: 3 of 8 gives "Etapa 3/8 - Agentes", while
// 0 of 8, 2 of 0 and -1 of 8 leave the bare title. A numbered step is written even without a
// title.
INSTANTIATE_TEST_SUITE_P(
    Steps, RenderStepCases,
    ::testing::Values(StepCase{"numerada", "Agentes", 3, 8, "Etapa 3/8 - Agentes\n"},
                      StepCase{"numerada_sem_titulo", "", 1, 8, "Etapa 1/8 - \n"},
                      StepCase{"atual_zero", "Diagnóstico", 0, 8, "Diagnóstico\n"},
                      StepCase{"total_zero", "Diagnóstico", 2, 0, "Diagnóstico\n"},
                      StepCase{"negativa", "Vault", -1, 8, "Vault\n"},
                      StepCase{"sem_numero_titulo_em_branco", "   ", 0, 8, ""},
                      StepCase{"tudo_vazio", "", 0, 0, ""}),
    [](const auto& info) { return info.param.name; });

TEST(RenderStatus, ListsNamedRowsWithTrimmedValuesAndPendingForBlanks) {
  // Four rows go in and three come out: a blank name drops its row whatever the value.
  DiagnosticStatus status = {{"Node", "  OK  "}, {"   ", "ignorado"}, {"Vault", " \t"}, {"Codex", "MISSING"}};
  std::ostringstream out;
  RenderStatus(&out, status);
  EXPECT_EQ(out.str(), "Status:\n- Node: OK\n- Vault: pendente\n- Codex: MISSING\n");
}

TEST(RenderStatus, EmptyTableWritesNothing) {
  std::ostringstream out;
  RenderStatus(&out, {});
  EXPECT_EQ(out.str(), "");
}

TEST(RenderPrompt, EmptyLineQuestionAndCaret) {
  std::ostringstream out;
  RenderPrompt(&out, "Tudo pronto. Vamos começar?");
  EXPECT_EQ(out.str(), "\nTudo pronto. Vamos começar?\n> ");
}

TEST(RenderPrompt, BlankQuestionWritesNothing) {
  std::ostringstream out;
  RenderPrompt(&out, "  \n");
  EXPECT_EQ(out.str(), "");
}

TEST(RenderError, TitleEmptyLineAndTheWrappedText) {
  std::ostringstream out;
  Error error = Wrap(Error("permissão negada"), "falha ao criar o Vault: %w");
  RenderError(&out, &error);
  EXPECT_EQ(out.str(), "Erro\n\nfalha ao criar o Vault: permissão negada\n");
}

TEST(RenderError, NoErrorWritesNothing) {
  std::ostringstream out;
  RenderError(&out, nullptr);
  EXPECT_EQ(out.str(), "");
}

TEST(RenderPieces, NullWriterIsIgnored) {
  Error error("x");
  RenderStep(nullptr, "Agentes", 1, 8);
  RenderStatus(nullptr, {{"Node", "OK"}});
  RenderPrompt(nullptr, "Pergunta?");
  RenderError(static_cast<std::ostream*>(nullptr), &error);
}

}  // namespace
}  // namespace zelvo::ui
