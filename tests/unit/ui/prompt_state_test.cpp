/*
 * Checks the parts of the prompts that need no terminal: the state that keys change, the reading
 * of answers, and the text drawn for each state. LineBuffer takes decoded keys and ChoiceList
 * takes moves and ticks; the frame functions turn that state into a string. DisplayWidth and
 * FrameRows then measure such strings in terminal cells and rows. Most frames are compared without
 * colour, so the expected strings hold no escape sequences.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/choice_list.hpp"
#include "ui/confirm_answer.hpp"
#include "ui/line_buffer.hpp"
#include "ui/prompt.hpp"
#include "ui/prompt_frames.hpp"

namespace zelvo::ui {
namespace {

Key Char(std::string text) { return Key{KeyKind::Char, std::move(text)}; }

TEST(LineBuffer, TypingBackspaceAndClearLine) {
  LineBuffer line;
  for (const char* c : {"J", "o", "ã", "o"}) line.Apply(Char(c));
  line.Apply(Key{KeyKind::Space, " "});
  line.Apply(Char("€"));
  EXPECT_EQ(line.Text(), "João €");
  // Characters are counted, not bytes: this text has six characters in nine bytes, as "ã" takes
  // two and "€" three.
  EXPECT_EQ(line.Characters(), 6u);

  line.Apply(Key{KeyKind::Backspace, {}});  // removes the whole three-byte "€"
  line.Apply(Key{KeyKind::Backspace, {}});
  line.Apply(Key{KeyKind::Backspace, {}});
  line.Apply(Key{KeyKind::Backspace, {}});  // and the two-byte "ã"
  EXPECT_EQ(line.Text(), "Jo");

  // Keys that do not edit the text leave it as it is, Enter included; the line is not cleared by
  // it.
  for (KeyKind ignored : {KeyKind::Up, KeyKind::Left, KeyKind::Enter, KeyKind::Other}) {
    line.Apply(Key{ignored, {}});
  }
  EXPECT_EQ(line.Text(), "Jo");

  line.Apply(Key{KeyKind::ClearLine, {}});
  EXPECT_TRUE(line.Empty());
  line.Apply(Key{KeyKind::Backspace, {}});  // on an empty line: nothing
  EXPECT_TRUE(line.Empty());
}

TEST(ChoiceList, CursorStartsOnTheDefaultAndWraps) {
  ChoiceList list({"Claude", "Codex", "Ambos"}, "Ambos");
  EXPECT_EQ(list.AtCursor(), "Ambos");
  // The list wraps at both ends: from index 2 down goes to 0, and from 0 up goes back to 2.
  list.Down();
  EXPECT_EQ(list.AtCursor(), "Claude");
  list.Up();
  EXPECT_EQ(list.AtCursor(), "Ambos");
  list.Up();
  EXPECT_EQ(list.AtCursor(), "Codex");
}

TEST(ChoiceList, UnknownDefaultStartsOnTheFirstOption) {
  ChoiceList list({"[M] Mesclar", "[I] Ignorar"}, "[X] Outro");
  EXPECT_EQ(list.Cursor(), 0u);
}

TEST(ChoiceList, TicksStartFromDefaultsAndComeBackInOptionOrder) {
  // The second list gives the ticks. Its unknown entry is dropped without an error, and Ticked
  // answers in the order of the options, not in the order given here.
  ChoiceList list({"Arquitetura", "Domínios", "Fluxos", "ADRs"}, "Arquitetura", {"ADRs", "Domínios", "inexistente"});
  EXPECT_EQ(list.Ticked(), (std::vector<std::string>{"Domínios", "ADRs"}));
  list.ToggleAtCursor();  // ticks Arquitetura
  list.Down();
  list.ToggleAtCursor();  // unticks Domínios
  EXPECT_EQ(list.Ticked(), (std::vector<std::string>{"Arquitetura", "ADRs"}));
  // The cursor is on index 1. Up goes to 0 to untick Arquitetura, and three steps down reach index
  // 3 to untick ADRs.
  list.Up();
  list.ToggleAtCursor();
  list.Down();
  list.Down();
  list.Down();
  list.ToggleAtCursor();
  EXPECT_TRUE(list.Ticked().empty());
}

TEST(ChoiceList, EmptyListIgnoresMoves) {
  // With no options there is no index to wrap around, so moves and toggles have to leave the list
  // alone.
  ChoiceList list({}, "x");
  list.Up();
  list.Down();
  list.ToggleAtCursor();
  EXPECT_TRUE(list.Ticked().empty());
}

struct ConfirmCase {
  std::string answer;
  bool fallback;
  // Empty when the answer is not understood, which is different from a no.
  std::optional<bool> expected;
};

TEST(ParseConfirmAnswer, Table) {
  // A blank answer takes the fallback. The yes and no rows use a fallback opposite to the expected
  // result, so it cannot be what made them pass. Case is ignored, also for the "Ã" of "NÃO", and
  // only whole words count: "sims" is refused.
  std::vector<ConfirmCase> cases = {
      {"", true, true},      {"", false, false},     {"   ", true, true},   {"s", false, true},
      {"S", false, true},    {"sim", false, true},   {" SIM ", false, true}, {"y", false, true},
      {"Yes", false, true},  {"n", true, false},     {"N", true, false},   {"não", true, false},
      {"NÃO", true, false},  {"nao", true, false},   {"no", true, false},  {"talvez", true, std::nullopt},
      {"sims", true, std::nullopt}, {"1", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseConfirmAnswer(c.answer, c.fallback), c.expected) << "[" << c.answer << "] padrão " << c.fallback;
  }
}

TEST(ValidateRequired, RefusesBlankAnswers) {
  EXPECT_TRUE(ValidateRequired("Ruvek").has_value());
  for (const char* blank : {"", "   ", "\t"}) {
    auto result = ValidateRequired(blank);
    ASSERT_FALSE(result.has_value()) << "[" << blank << "]";
    EXPECT_EQ(result.error().message(), "resposta obrigatória");
  }
}

TEST(PromptErrors, SentinelsSurviveWrapping) {
  // Wrapping adds text around the error but keeps its identity, so callers should test with Is and
  // not compare messages.
  Error wrapped = Wrap(ErrInterrupted, "falha ao coletar a configuração: %w");
  EXPECT_TRUE(Is(wrapped, ErrInterrupted));
  EXPECT_FALSE(Is(wrapped, ErrNoTerminal));
  EXPECT_EQ(ErrNoTerminal.message(), "nenhum terminal interativo disponível");
}

const FrameStyle kPlain{false};

TEST(Frames, InputShowsHintTypedTextAndRefusal) {
  EXPECT_EQ(InputFrame(kPlain, "Nome do agente QA:", "Quality", "", ""), "? Nome do agente QA: (Quality) ");
  EXPECT_EQ(InputFrame(kPlain, "E-mail:", "", "a@b", ""), "? E-mail: a@b");
  // The refusal gets a line of its own above the question, so this frame is one row taller than
  // the one without it.
  EXPECT_EQ(InputFrame(kPlain, "E-mail:", "", "", "resposta obrigatória"),
            "✗ resposta obrigatória\n? E-mail: ");
}

TEST(Frames, SelectMarksTheCursorLine) {
  ChoiceList list({"Claude", "Codex", "Ambos"}, "Codex");
  // The frame ends without a line break. One at the end would count as a further, empty row, as
  // the FrameRows cases show.
  EXPECT_EQ(ChoiceFrame(kPlain, "Qual runtime deseja configurar?", list, false),
            "? Qual runtime deseja configurar? (↑/↓ move, Enter escolhe)\n"
            "  Claude\n"
            "› Codex\n"
            "  Ambos");
}

TEST(Frames, MultiSelectShowsTicks) {
  // The cursor and the tick are separate: the cursor is on the first option while the second is
  // the ticked one.
  ChoiceList list({"Filesystem MCP", "Memory MCP"}, "Filesystem MCP", {"Memory MCP"});
  EXPECT_EQ(ChoiceFrame(kPlain, "Zelvo pode instalar automaticamente:", list, true),
            "? Zelvo pode instalar automaticamente: (↑/↓ move, espaço marca, Enter confirma)\n"
            "› [ ] Filesystem MCP\n"
            "  [x] Memory MCP");
}

TEST(Frames, ColourWrapsButDoesNotChangeTheText) {
  ChoiceList list({"A", "B"}, "B");
  std::string coloured = ChoiceFrame(FrameStyle{true}, "Q?", list, false);
  EXPECT_NE(coloured.find('\x1b'), std::string::npos);
  // Only the first line is measured. Escape sequences have no width, so the coloured line must be
  // as wide as the plain one.
  EXPECT_EQ(DisplayWidth(coloured.substr(0, coloured.find('\n'))), DisplayWidth("? Q? (↑/↓ move, Enter escolhe)"));
  EXPECT_EQ(AnsweredFrame(kPlain, "Prosseguir?", "Sim"), "? Prosseguir? Sim");
}

TEST(Frames, DisplayWidthCountsCellsNotBytes) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("ção"), 3u);
  EXPECT_EQ(DisplayWidth("日本"), 4u);
  // Both colour sequences count as nothing, which leaves "?", a space and "x": three cells. The
  // two wide characters above take two cells each.
  EXPECT_EQ(DisplayWidth("\x1b[1;32m?\x1b[0m x"), 3u);
  EXPECT_EQ(DisplayWidth(""), 0u);
}

TEST(Frames, RowsCountWrappedLines) {
  EXPECT_EQ(FrameRows("", 80), 1);
  EXPECT_EQ(FrameRows("abc", 80), 1);
  // The line break at the end opens a third, empty row.
  EXPECT_EQ(FrameRows("a\nb\n", 80), 3);
  // A line that fills the width exactly stays on one row; the next character, in the case below,
  // starts a second.
  EXPECT_EQ(FrameRows(std::string(80, 'x'), 80), 1);
  EXPECT_EQ(FrameRows(std::string(81, 'x'), 80), 2);
  // Ten characters fill one row of width 10, and 25 need three, which makes four.
  EXPECT_EQ(FrameRows(std::string(10, 'x') + "\n" + std::string(25, 'y'), 10), 4);
  EXPECT_EQ(FrameRows("abc", 0), 1);  // unknown width falls back to 80 columns
}

}  // namespace
}  // namespace zelvo::ui
