// The one-line prompts: text input, password and yes/no.
#include <functional>

#include "ui/confirm_answer.hpp"
#include "ui/line_buffer.hpp"
#include "ui/prompt.hpp"
#include "ui/terminal.hpp"
#include "ui/trim.hpp"

namespace zelvo::ui {
namespace {

const Error kTerminalClosed("o terminal foi encerrado antes da resposta");

// What becomes of a typed line: taken (with the text left on screen) or
// refused (with the reason shown before asking again).
struct Verdict {
  // Decides which of the two texts counts: shown when true, refusal when false.
  bool accepted = false;
  std::string shown;
  std::string refusal;
};

Verdict Accepted(std::string shown) { return Verdict{true, std::move(shown), {}}; }
Verdict Refused(std::string reason) { return Verdict{false, {}, std::move(reason)}; }

using Judge = std::function<Verdict(const std::string& typed)>;

// Edits a line until Enter gives one the judge accepts. A refused line is
// cleared and the reason stays on screen above the question.
Result<void> RunLinePrompt(std::string_view question, std::string_view hint, bool masked,
                           const Judge& judge) {
  auto terminal = ZELVO_TRY(Terminal::Open());
  const FrameStyle& style = terminal->Style();
  LineBuffer line;
  std::string refusal;
  while (true) {
    // One star per character, not per byte: "não" is four bytes but shows three stars.
    std::string typed = masked ? std::string(line.Characters(), '*') : line.Text();
    // The refusal is passed on each redraw, so it stays visible while the user types the next
    // attempt.
    terminal->Draw(InputFrame(style, question, hint, typed, refusal));
    Key key = ZELVO_TRY(terminal->ReadKey());
    switch (key.kind) {
      case KeyKind::Interrupt:
        // The closing frame leaves out the refusal, as no further answer is being asked for.
        terminal->Finish(InputFrame(style, question, hint, typed, {}));
        return Fail(ErrInterrupted);
      case KeyKind::EndOfInput:
        terminal->Finish(InputFrame(style, question, hint, typed, {}));
        return Fail(kTerminalClosed);
      case KeyKind::Enter: {
        // The judge gets the real text, not the stars, and stores the answer itself; this loop
        // keeps just what to display.
        Verdict verdict = judge(line.Text());
        if (verdict.accepted) {
          terminal->Finish(AnsweredFrame(style, question, verdict.shown));
          return {};
        }
        // Replaces the previous reason, so repeated refusals don't pile up on screen.
        refusal = std::move(verdict.refusal);
        line.Clear();
        break;
      }
      default:
        line.Apply(key);
        break;
    }
  }
}

// The validator's verdict on a candidate answer.
Verdict Validated(const Validator& validate, const std::string& answer, std::string shown) {
  // An empty std::function means no validator was given, and the answer is then accepted as it is.
  if (validate) {
    if (auto accepted = validate(answer); !accepted) return Refused(accepted.error().message());
  }
  return Accepted(std::move(shown));
}

}  // namespace

Result<void> ValidateRequired(const std::string& answer) {
  if (IsBlank(answer)) return Fail("resposta obrigatória");
  return {};
}

Result<std::string> PromptInput(std::string_view question, std::string_view default_value,
                                const Validator& validate) {
  std::string answer;
  ZELVO_TRY(RunLinePrompt(question, default_value, false, [&](const std::string& typed) {
    // The default replaces an empty line but not one made of blanks, which goes to the validator
    // as typed. The default is validated as well, so pressing Enter can be refused.
    std::string candidate = typed.empty() ? std::string(default_value) : typed;
    Verdict verdict = Validated(validate, candidate, candidate);
    // The loop returns no value, so the answer leaves through this captured variable, set once the
    // verdict is positive.
    if (verdict.accepted) answer = candidate;
    return verdict;
  }));
  return answer;
}

Result<std::string> PromptPassword(std::string_view question, const Validator& validate) {
  std::string answer;
  ZELVO_TRY(RunLinePrompt(question, {}, true, [&](const std::string& typed) {
    // The answered line repeats the mask, so the password isn't left on screen.
    Verdict verdict = Validated(validate, typed, std::string(CharacterCount(typed), '*'));
    if (verdict.accepted) answer = typed;
    return verdict;
  }));
  return answer;
}

Result<bool> PromptConfirm(std::string_view question, bool default_value) {
  bool answer = default_value;
  // The capital letter in the hint marks what Enter will choose.
  ZELVO_TRY(RunLinePrompt(question, default_value ? "S/n" : "s/N", false, [&](const std::string& typed) {
    auto parsed = ParseConfirmAnswer(typed, default_value);
    // An unrecognised word such as "talvez" is refused and the question is asked again; a blank
    // line isn't, because it parses to the default.
    if (!parsed) return Refused("responda s (sim) ou n (não)");
    answer = *parsed;
    return Accepted(answer ? "Sim" : "Não");
  }));
  return answer;
}

}  // namespace zelvo::ui
