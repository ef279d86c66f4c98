/*
 * Puts a question to the user after recording it in the session. The short forms call their
 * WithDetails counterparts with empty details, so both take the same path: details are rendered,
 * the question is logged, and the prompt then runs. The prompt's result, including a failure such
 * as Ctrl+C, goes straight back to the caller.
 */
#include "ui/questions.hpp"

namespace zelvo::ui {
namespace {

// The screen and the log, before the prompt itself.
void Announce(Session* session, const Details& details, std::string_view log_label,
              std::string_view question) {
  // Without a session the screen and log steps are skipped, but the caller still goes on to ask
  // the question.
  if (session == nullptr) return;
  // Has to happen before the prompt draws its frame, so that the details stand above the question.
  Render(session, details);
  Logf(session, "{}: {}", log_label, question);
}

}  // namespace

Result<std::string> AskInput(Session* session, std::string_view question, std::string_view default_value,
                             const Validator& validate) {
  return AskInputWithDetails(session, question, default_value, validate, {});
}

Result<std::string> AskInputWithDetails(Session* session, std::string_view question,
                                        std::string_view default_value, const Validator& validate,
                                        const Details& details) {
  Announce(session, details, "Pergunta input", question);
  // The answer is returned without being logged here; the log line holds the label and the
  // question.
  return PromptInput(question, default_value, validate);
}

Result<bool> AskConfirm(Session* session, std::string_view question, bool default_value) {
  return AskConfirmWithDetails(session, question, default_value, {});
}

Result<bool> AskConfirmWithDetails(Session* session, std::string_view question, bool default_value,
                                   const Details& details) {
  Announce(session, details, "Pergunta confirmação", question);
  // The default isn't part of the log line; the user sees it in the prompt's hint.
  return PromptConfirm(question, default_value);
}

Result<std::string> AskSelect(Session* session, std::string_view question,
                              const std::vector<std::string>& options, std::string_view default_value) {
  return AskSelectWithDetails(session, question, options, default_value, {});
}

Result<std::string> AskSelectWithDetails(Session* session, std::string_view question,
                                         const std::vector<std::string>& options,
                                         std::string_view default_value, const Details& details) {
  // Runs before the options are looked at, so a question with an empty list is still logged and
  // then fails in PromptSelect.
  Announce(session, details, "Pergunta seleção", question);
  return PromptSelect(question, options, default_value);
}

Result<std::vector<std::string>> AskMultiSelect(Session* session, std::string_view question,
                                                const std::vector<std::string>& options,
                                                const std::vector<std::string>& defaults) {
  return AskMultiSelectWithDetails(session, question, options, defaults, {});
}

Result<std::vector<std::string>> AskMultiSelectWithDetails(Session* session, std::string_view question,
                                                           const std::vector<std::string>& options,
                                                           const std::vector<std::string>& defaults,
                                                           const Details& details) {
  // With no options the question is still logged, although PromptMultiSelect then returns an empty
  // answer without asking.
  Announce(session, details, "Pergunta múltipla seleção", question);
  return PromptMultiSelect(question, options, defaults);
}

}  // namespace zelvo::ui
