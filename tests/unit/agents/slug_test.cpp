#include <gtest/gtest.h>

#include "agents/slug.hpp"

namespace zelvo::agents {
namespace {

struct SlugCase {
  std::string input;
  std::string want;
};

TEST(Slug, TurnsNamesIntoLowerCaseDashedWords) {
  const SlugCase cases[] = {
      {"Vael", "vael"},
      {"Tech Lead", "tech-lead"},
      {"João", "jo-o"},
      {"  Maria   Clara  ", "maria-clara"},
      {"!!!", "zelvo"},
      {"", "zelvo"},
      {"   ", "zelvo"},
      {"--Ana--", "ana"},
      {"R2-D2", "r2-d2"},
      {"Ana\nBeatriz", "ana-beatriz"},
      {"O'Brien \"QA\"", "o-brien-qa"},
      {"Zoë Ünal", "zo-nal"},
      {"\xE2\x84\xAA" "elvin", "kelvin"},  // the Kelvin sign lower-cases to an ASCII k
      {"a\xFF" "b", "a-b"},                 // a byte that is not UTF-8 is one character
      {"日本", "zelvo"},
  };
  for (const auto& c : cases) EXPECT_EQ(Slug(c.input), c.want) << c.input;
}

}  // namespace
}  // namespace zelvo::agents
