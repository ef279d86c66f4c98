// Questions asked through a terminal session: each redraws the screen with
// the given detail lines, logs the question, then prompts below the screen.
// With a null session the question is simply asked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/prompt.hpp"
#include "ui/session.hpp"

namespace zelvo::ui {

using Details = std::vector<std::string>;

// Declares four kinds of question (free text, yes or no, one option, several options), each in a
// short form and in one that takes detail lines. What they share travels in the Session pointer,
// so the step and status have to be set on it before asking for them to show above the question.
// Answers come back in a Result, which keeps a failed prompt apart from an answer such as false or
// an empty list.
Result<std::string> AskInput(Session* session, std::string_view question, std::string_view default_value,
                             const Validator& validate = {});
// A default argument cannot come before a parameter without one, so validate must be passed here;
// a caller with nothing to check passes an empty Validator.
Result<std::string> AskInputWithDetails(Session* session, std::string_view question,
                                        std::string_view default_value, const Validator& validate,
                                        const Details& details);

// Testing the Result tells whether there is an answer, not whether it is yes; dereference it to
// get the bool.
Result<bool> AskConfirm(Session* session, std::string_view question, bool default_value);
Result<bool> AskConfirmWithDetails(Session* session, std::string_view question, bool default_value,
                                   const Details& details);

Result<std::string> AskSelect(Session* session, std::string_view question,
                              const std::vector<std::string>& options, std::string_view default_value);
Result<std::string> AskSelectWithDetails(Session* session, std::string_view question,
                                         const std::vector<std::string>& options,
                                         std::string_view default_value, const Details& details);

// Defaults and answer are both lists of strings, not positions in options.
Result<std::vector<std::string>> AskMultiSelect(Session* session, std::string_view question,
                                                const std::vector<std::string>& options,
                                                const std::vector<std::string>& defaults);
Result<std::vector<std::string>> AskMultiSelectWithDetails(Session* session, std::string_view question,
                                                           const std::vector<std::string>& options,
                                                           const std::vector<std::string>& defaults,
                                                           const Details& details);

}  // namespace zelvo::ui
