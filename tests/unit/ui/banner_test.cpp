/*
 * Checks the start banner, its colouring and the clearing of the screen. The shape of the figure
 * is tested first; PlainFigure then builds the expected header from the same lines, so the other
 * tests hold if the drawing changes. The header goes to a stream passed in, while the choice of
 * colour depends on the process's standard output and on NO_COLOR and TERM. Each test therefore
 * sets the environment, swaps standard output for a file or a terminal, and only then makes the
 * calls.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_capture.hpp"
#include "ui/ansi.hpp"
#include "ui/banner.hpp"

namespace zelvo::ui {
namespace {

using test_support::CaptureStdoutOnTerminal;
using test_support::ScopedEnv;

// The escape sequence for a 24-bit foreground colour, here red 168, green 85 and blue 247.
constexpr std::string_view kColour = "\x1b[38;2;168;85;247m";
constexpr std::string_view kReset = "\x1b[0m";
// The first line break ends the last line of the figure, which PlainFigure leaves open; the second
// makes the blank line before the titles.
constexpr std::string_view kTitles = "\n\nZelvo Ruvek\nCognitive System Bootstrapper\n";

std::string PlainFigure() {
  std::string figure;
  for (std::size_t i = 0; i < BannerLines().size(); ++i) {
    if (i > 0) figure += '\n';
    figure += BannerLines()[i];
  }
  return figure;
}

TEST(Banner, NineLinesOfTwentyOneColumnsOfAsterisksAndSpaces) {
  ASSERT_EQ(BannerLines().size(), 9u);
  for (std::string_view line : BannerLines()) {
    EXPECT_EQ(line.size(), 21u) << "[" << line << "]";
    EXPECT_EQ(line.find_first_not_of("* "), std::string_view::npos) << line;
    EXPECT_NE(line.find('*'), std::string_view::npos) << "linha sem desenho";
  }
}

// With the standard output redirected to a file the banner is plain, however
// colourful the environment.
TEST(Banner, PlainWhenStandardOutputIsAFile) {
  ScopedEnv env({{"NO_COLOR", std::nullopt}, {"TERM", "xterm-256color"}});
  std::ostringstream out;
  ::testing::internal::CaptureStdout();
  // Asked while the capture is on, since the answer depends on what standard output is at that
  // moment. The result is checked after the capture ends, so a failure message is not swallowed by
  // it.
  bool supports = SupportsANSI();
  RenderHeader(&out);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(supports);
  EXPECT_EQ(out.str(), PlainFigure() + std::string(kTitles));
}

TEST(Banner, NullWriterWritesNothing) {
  RenderHeader(nullptr);  // must not crash
}

struct TerminalCase {
  std::string name;
  std::optional<std::string> no_color;
  std::optional<std::string> term;
  bool colour;
};

class BannerOnTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(BannerOnTerminal, ColourOnlyWhenTheEnvironmentAllowsIt) {
  const TerminalCase& c = GetParam();
  ScopedEnv env({{"NO_COLOR", c.no_color}, {"TERM", c.term}});
  std::ostringstream out;
  bool supports = false;
  // All three calls must run while the terminal stands in for standard output. The header goes to
  // `out`, so what is captured comes from Clear alone.
  std::string cleared = CaptureStdoutOnTerminal([&] {
    supports = SupportsANSI();
    RenderHeader(&out);
    Clear();
  });
  EXPECT_EQ(supports, c.colour);
  if (c.colour) {
    EXPECT_EQ(out.str(), std::string(kColour) + PlainFigure() + std::string(kReset) + std::string(kTitles));
    // Moves the cursor to the top left corner, then erases the whole screen.
    EXPECT_EQ(cleared, "\x1b[H\x1b[2J");
  } else {
    EXPECT_EQ(out.str(), PlainFigure() + std::string(kTitles));
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    EXPECT_EQ(cleared, "");
  }
}

// An empty NO_COLOR does not turn colour off, but "1" does. A missing TERM still allows colour,
// and "dumb" is refused in either letter case. The names become parts of test names, so they may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Environments, BannerOnTerminal,
    ::testing::Values(TerminalCase{"terminal", std::nullopt, "xterm-256color", true},
                      TerminalCase{"sem_TERM", std::nullopt, std::nullopt, true},
                      TerminalCase{"NO_COLOR_vazio", "", "xterm", true},
                      TerminalCase{"NO_COLOR_1", "1", "xterm", false},
                      TerminalCase{"TERM_dumb", std::nullopt, "dumb", false},
                      TerminalCase{"TERM_DUMB_maiusculo", std::nullopt, "DUMB", false}),
    [](const auto& info) { return info.param.name; });

TEST(Clear, WritesNothingWhenStandardOutputIsNotATerminal) {
  ScopedEnv env({{"NO_COLOR", std::nullopt}, {"TERM", "xterm"}});
  ::testing::internal::CaptureStdout();
  Clear();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace zelvo::ui
