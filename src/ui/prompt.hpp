// The interactive prompts: text input, masked password, yes/no, single and
// multiple choice, read key by key from the user's terminal.
//
// Written here on termios because no Debian-packaged C++ library offers these
// prompts. Input comes from the standard input when it is a terminal, else
// from /dev/tty; the prompts are drawn on the standard output (or on that
// terminal when the standard output is redirected). The terminal mode is
// always restored before a prompt returns.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/error.hpp"

namespace zelvo::ui {

// The user pressed Ctrl+C; the caller decides what that means.
inline const Error ErrInterrupted = Sentinel("ui.interrupted", "interrompido pelo usuário");
// Neither the standard input nor /dev/tty is a terminal.
inline const Error ErrNoTerminal = Sentinel("ui.no_terminal", "nenhum terminal interativo disponível");

// Accepts an answer, or refuses it with the text shown before asking again.
using Validator = std::function<Result<void>(const std::string& answer)>;

// Refuses an empty (or all-blank) answer.
Result<void> ValidateRequired(const std::string& answer);

// One line of text. The default is shown and is the answer when the user just
// presses Enter; the validator, when given, must accept the answer.
Result<std::string> PromptInput(std::string_view question, std::string_view default_value,
                                const Validator& validate = {});

// One line of text echoed as "*".
Result<std::string> PromptPassword(std::string_view question, const Validator& validate = {});

// Yes or no: s/sim/y/yes or n/não/nao/no, Enter takes the default.
Result<bool> PromptConfirm(std::string_view question, bool default_value);

// One option, chosen with the arrow keys (or j/k) from the default; the
// chosen option's text.
Result<std::string> PromptSelect(std::string_view question, const std::vector<std::string>& options,
                                 std::string_view default_value);

// Any number of options, ticked with the space bar from the given defaults;
// the ticked options in option order.
Result<std::vector<std::string>> PromptMultiSelect(std::string_view question,
                                                   const std::vector<std::string>& options,
                                                   const std::vector<std::string>& defaults);

}  // namespace zelvo::ui
