// White-space trimming for the drawing code of the terminal screen.
#pragma once

#include "utils/trim_space.hpp"

namespace zelvo::ui {

using utils::IsBlank;
using utils::TrimSpace;

}  // namespace zelvo::ui
