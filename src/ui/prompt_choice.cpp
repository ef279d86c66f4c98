// The list prompts: single and multiple choice.
#include <functional>

#include "ui/choice_list.hpp"
#include "ui/prompt.hpp"
#include "ui/terminal.hpp"

namespace zelvo::ui {
namespace {

// The kind is compared too, so a key of another kind that carries text doesn't match.
bool IsChar(const Key& key, std::string_view text) { return key.kind == KeyKind::Char && key.text == text; }

// Moves the cursor (and ticks, for a multiple choice) until Enter; `summary`
// gives the answer left on screen.
Result<void> RunChoicePrompt(std::string_view question, ChoiceList& list, bool ticks,
                             const std::function<std::string(const ChoiceList&)>& summary) {
  // The terminal is held by this local, so it stays open across the whole loop and is released on
  // each way out.
  auto terminal = ZELVO_TRY(Terminal::Open());
  const FrameStyle& style = terminal->Style();
  terminal->HideCursor();
  while (true) {
    // The frame is rebuilt from the list on each pass, so a key that matches no branch just draws
    // the same state again.
    terminal->Draw(ChoiceFrame(style, question, list, ticks));
    Key key = ZELVO_TRY(terminal->ReadKey());
    if (key.kind == KeyKind::Up || IsChar(key, "k")) {
      list.Up();
    } else if (key.kind == KeyKind::Down || IsChar(key, "j")) {
      list.Down();
    } else if (ticks && key.kind == KeyKind::Space) {
      // Reached for a multiple choice; in a single choice the space bar matches no branch and is
      // ignored.
      list.ToggleAtCursor();
    } else if (key.kind == KeyKind::Enter) {
      // The list of options gives way to one line holding the question and the summary.
      terminal->Finish(AnsweredFrame(style, question, summary(list)));
      return {};
    } else if (key.kind == KeyKind::Interrupt) {
      // Leaves the choices on screen as they stood, since there is no answer to show.
      terminal->Finish(ChoiceFrame(style, question, list, ticks));
      return Fail(ErrInterrupted);
    } else if (key.kind == KeyKind::EndOfInput) {
      terminal->Finish(ChoiceFrame(style, question, list, ticks));
      return Fail("o terminal foi encerrado antes da resposta");
    }
  }
}

// Gives the text shown for a multiple choice: ticks on "a" and "c" read "a, c", and no ticks read
// "nenhuma".
std::string JoinedOrNone(const std::vector<std::string>& items) {
  if (items.empty()) return "nenhuma";
  std::string joined;
  for (const auto& item : items) {
    if (!joined.empty()) joined += ", ";
    joined += item;
  }
  return joined;
}

}  // namespace

Result<std::string> PromptSelect(std::string_view question, const std::vector<std::string>& options,
                                 std::string_view default_value) {
  // Without this check AtCursor() would index an empty vector.
  if (options.empty()) return Fail(Errorf("nenhuma opção disponível para: {}", question));
  ChoiceList list(options, std::string(default_value));
  // The prompt changes this list through a reference, so the choice is read from it afterwards.
  ZELVO_TRY(RunChoicePrompt(question, list, false, [](const ChoiceList& l) { return l.AtCursor(); }));
  return list.AtCursor();
}

Result<std::vector<std::string>> PromptMultiSelect(std::string_view question,
                                                   const std::vector<std::string>& options,
                                                   const std::vector<std::string>& defaults) {
  // Nothing to choose from counts as an empty answer here, not as an error as in PromptSelect, and
  // no terminal is opened. It also has to precede options.front().
  if (options.empty()) return std::vector<std::string>{};
  ChoiceList list(options, options.front(), defaults);
  ZELVO_TRY(RunChoicePrompt(question, list, true,
                            [](const ChoiceList& l) { return JoinedOrNone(l.Ticked()); }));
  return list.Ticked();
}

}  // namespace zelvo::ui
