// What the process's standard output can show: colour and screen control.
#pragma once

#include <string_view>

namespace zelvo::ui {

// Ends every colour and style.
inline constexpr std::string_view kReset = "\x1b[0m";

// True when the environment allows escape sequences at all: NO_COLOR is empty
// and TERM is not "dumb" (in any case).
bool EnvironmentAllowsANSI();

// True when escape sequences may be written to the standard output: the
// environment allows them and the standard output is a terminal.
bool SupportsANSI();

// Moves the cursor home and erases the display on the standard output when
// SupportsANSI(); otherwise writes nothing.
void Clear();

}  // namespace zelvo::ui
