#include <gtest/gtest.h>

#include "../support/provisioning.hpp"
#include "utils/quote.hpp"
#include "utils/toml_string.hpp"

namespace zelvo::utils {
namespace {

TEST(QuoteTOML, IsTheQuotedFormWhereverTOMLAcceptsIt) {
  const std::string texts[] = {
      "Ana",  "aspas \" e barra \\", "linhas\n\r\t\b\f", "ação — → 日本 🚀", "nbsp\u00a0e\u3000", "\\x41 literal",
      "",     "zero\u200bwidth",     "\U0010ffff",
  };
  for (const auto& text : texts) EXPECT_EQ(QuoteTOML(text), QuoteEscaped(text)) << text;
}

TEST(QuoteTOML, WritesTheEscapesTOMLLacksInItsOwnForm) {
  EXPECT_EQ(QuoteTOML("\a\v"), "\"\\u0007\\u000b\"");
  EXPECT_EQ(QuoteTOML(std::string("a\x01z\x1b\x7f", 5)), "\"a\\u0001z\\u001b\\u007f\"");
  EXPECT_EQ(QuoteTOML(std::string("\0", 1)), "\"\\u0000\"");
  // Both the stray byte and the cut-off sequence at the end become U+FFFD. The literals are split
  // because b is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(QuoteTOML("a\xff" "b\xc3"), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
  // A backslash followed by a letter in the input is plain text: the backslash is doubled and must
  // not be taken for a control character.
  EXPECT_EQ(QuoteTOML("\\a\\v"), "\"\\\\a\\\\v\"");
}

TEST(QuoteTOML, EveryQuotedValueReadsBackThroughARealTOMLReader) {
  char pattern[] = "/tmp/zelvo-toml-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/values.toml";
  // Sized by the literal itself: the NUL inside it ends a C string early.
  static constexpr char kControls[] = "bell\a vt\v nul\0 esc\x1b del\x7f";
  const std::string controls(kControls, sizeof(kControls) - 1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"quote \" backslash \\ ç", "quote \" backslash \\ ç"},
      {"lines\nand\ttabs\r", "lines\nand\ttabs\r"},
      {controls, controls},
      {"bad \xff utf8", "bad \xEF\xBF\xBD utf8"},
      {"\u200b\u2028\ufeff", "\u200b\u2028\ufeff"},
      {"'''\"\"\"", "'''\"\"\""},
  };
  // The cases share one file under the keys k0, k1 and so on, so Python parses once and the index
  // links a value to its case.
  std::string file;
  for (std::size_t i = 0; i < cases.size(); ++i) file += "k" + std::to_string(i) + " = " + QuoteTOML(cases[i].first) + "\n";
  testing::WriteAll(path, file);
  Json parsed = testing::ParseTOMLWithPython(path);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(parsed["k" + std::to_string(i)], cases[i].second) << i;
  }
  // mkdtemp replaced the X characters in place, so pattern now names the folder that was created.
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace zelvo::utils
