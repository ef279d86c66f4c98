// The zelvo banner: the turtle figure, the product name and the subtitle.
#pragma once

#include <array>
#include <ostream>
#include <string_view>

namespace zelvo::ui {

inline constexpr int kBannerWidth = 21;

// The nine lines of the figure, each exactly kBannerWidth columns wide.
const std::array<std::string_view, 9>& BannerLines();

// Writes the figure (coloured when SupportsANSI()), then the product name and
// subtitle. Does nothing when `out` is null.
void RenderHeader(std::ostream* out);

}  // namespace zelvo::ui
