/*
 * Draws a fixed ASCII figure, a product name and a subtitle on a stream the caller supplies.
 */
#include "ui/banner.hpp"

#include "ui/ansi.hpp"

namespace zelvo::ui {
namespace {

constexpr std::string_view kBannerColour = "\x1b[38;2;168;85;247m";

// A turtle seen from above: head, legs, patterned shell and tail.
constexpr std::array<std::string_view, 9> kTurtle = {
    "         ***         ",
    "   **   *****   **   ",
    "    ** ******* **    ",
    "     ***********     ",
    "     *** *** ***     ",
    "     ***********     ",
    "    ** ******* **    ",
    "   **   *****   **   ",
    "          *          ",
};

}  // namespace

const std::array<std::string_view, 9>& BannerLines() { return kTurtle; }

void RenderHeader(std::ostream* out) {
  if (out == nullptr) return;
  bool colour = SupportsANSI();
  // Colour is set once here and reset after the last row, so the whole figure shares it and the
  // text below stays plain.
  if (colour) *out << kBannerColour;
  for (std::size_t i = 0; i < kTurtle.size(); ++i) {
    // Newlines go between rows, which leaves the last row open; the reset lands on it, and the
    // text that follows brings its line break.
    if (i > 0) *out << '\n';
    *out << kTurtle[i];
  }
  if (colour) *out << kReset;
  *out << "\n\nZelvo Ruvek\nCognitive System Bootstrapper\n";
}

}  // namespace zelvo::ui
