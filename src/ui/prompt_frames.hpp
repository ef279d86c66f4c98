// What a prompt looks like at each moment, as text: the prompts redraw the
// whole frame after every key press.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/choice_list.hpp"

namespace zelvo::ui {

struct FrameStyle {
  bool colour = false;
};

// "? Pergunta (padrão) digitado", preceded by "✗ motivo" on its own line when
// the previous answer was refused. `hint` is shown in parentheses when not
// empty.
std::string InputFrame(const FrameStyle& style, std::string_view question, std::string_view hint,
                       std::string_view typed, std::string_view refusal);

// The question with a help line, then one line per option, "›" on the cursor
// line. With `ticks` each option carries "[x]" or "[ ]".
std::string ChoiceFrame(const FrameStyle& style, std::string_view question, const ChoiceList& list,
                        bool ticks);

// The line that stays on screen once the question is answered.
std::string AnsweredFrame(const FrameStyle& style, std::string_view question, std::string_view answer);

// Columns the text takes on screen (escape sequences take none).
std::size_t DisplayWidth(std::string_view text);

// Screen rows the frame covers on a terminal `columns` wide, long lines
// wrapping.
int FrameRows(std::string_view frame, int columns);

}  // namespace zelvo::ui
