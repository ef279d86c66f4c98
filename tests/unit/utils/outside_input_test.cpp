// Input zelvo does not control (files it finds, answers it receives): read
// and parsed without crashing, hanging or swallowing unbounded memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "../support/files.hpp"
#include "utils/files.hpp"
#include "utils/json.hpp"
#include "utils/printable_text.hpp"

namespace zelvo::utils {
namespace {

// The expected error is the complete message, so a wrong line, column or wording fails the test.
struct BadJSON {
  std::string text;
  std::string error;
};

// Columns count from 1 and point at the offending character: the number in the first case begins
// at column 7. When text ends too early, the column is one past the last character, so the 11
// characters of the unclosed array give column 12.
TEST(ParseJSON, FailsInPortugueseWithLineAndColumnAndNeverThrows) {
  using namespace std::string_literals;
  // Nesting exactly at the limit is allowed; one level more is refused, which is why 200000
  // brackets fail at column 257.
  const std::string deep_but_allowed = std::string(kMaxJSONDepth, '[') + std::string(kMaxJSONDepth, ']');
  EXPECT_TRUE(ParseJSON(deep_but_allowed).has_value());
  // In the last case the brackets inside the string must not count as nesting. The prefix has 18
  // characters and opens one level, so the 256th brace after it opens level 257, at column 18 +
  // 256 = 274.
  for (const BadJSON& c : std::vector<BadJSON>{
           {"{\"n\": 1e400}", "linha 1, coluna 7: número fora do intervalo: 1e400"},
           {"[\n  -1e999\n]", "linha 2, coluna 3: número fora do intervalo: -1e999"},
           {"{b", "linha 1, coluna 2: JSON inválido perto de '{b'"},
           {"{\n  \"a\": 1,\n  \"b\": tru\n}", "linha 3, coluna 11: JSON inválido perto de '\"b\": tru'"},
           {"{\"a\": [1, 2", "linha 1, coluna 12: o texto termina antes do fim do JSON"},
           {"", "linha 1, coluna 1: o texto termina antes do fim do JSON"},
           // The library would stop at the NUL and drop what follows.
           {"{\"a\": 1}\0{\"b\": 2}"s, "linha 1, coluna 9: byte nulo no JSON"},
           {"{\"a\":\n \"x\0y\"}"s, "linha 2, coluna 4: byte nulo no JSON"},
           {std::string(200000, '['), "linha 1, coluna 257: aninhamento com mais de 256 níveis"},
           {"{\"s\": \"[[[\", \"x\": " + std::string(kMaxJSONDepth + 1, '{'),
            "linha 1, coluna 274: aninhamento com mais de 256 níveis"},
       }) {
    auto parsed = ParseJSON(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text.substr(0, 40);
    EXPECT_EQ(parsed.error().message(), c.error) << c.text.substr(0, 40);
    // The order-keeping parser must fail with the same text, so callers can switch between the two
    // without different messages.
    auto ordered = ParseOrderedJSON(c.text);
    ASSERT_FALSE(ordered.has_value());
    EXPECT_EQ(ordered.error().message(), parsed.error().message());
  }
}

// The second argument permits text after the first complete value. It does not relax the value
// itself: the out-of-range number in the last check still fails.
TEST(ParseJSON, TrailingTextOnlyWhereAllowed) {
  EXPECT_FALSE(ParseJSON("{} x").has_value());
  auto lenient = ParseJSON("{\"a\": 1} resto", true);
  ASSERT_TRUE(lenient.has_value());
  EXPECT_EQ((*lenient)["a"], 1);
  EXPECT_FALSE(ParseJSON("{\"a\": 1e400} resto", true).has_value());
}

class ReadRegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zelvo-outside-input-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Removing the folder deletes symbolic links themselves and leaves their targets, such as
  // /dev/zero, alone.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(ReadRegularFileTest, ReadsOnlyRegularFilesWithinTheLimit) {
  testing::WriteAll(Path("ok.json"), "{\"a\": 1}");
  testing::WriteAll(Path("big.json"), std::string(2048, 'x'));
  // The relative target is resolved from the link's own folder, so the link leads to ok.json
  // beside it. A link to a regular file is accepted.
  std::filesystem::create_symlink("ok.json", Path("link.json"));
  // /dev/zero never reaches an end of file, so reading it until the end would not finish. The link
  // shows that the type check applies to the target.
  std::filesystem::create_symlink("/dev/zero", Path("zero.json"));
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
  ASSERT_EQ(::mkfifo(Path("fifo.json").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.json"));

  EXPECT_EQ(*ReadRegularFile(Path("ok.json"), 1024), "{\"a\": 1}");
  EXPECT_EQ(*ReadRegularFile(Path("link.json"), 1024), "{\"a\": 1}");
  EXPECT_EQ(ReadRegularFile(Path("big.json"), 1024).error().message(),
            Path("big.json") + " passa do limite de 1024 bytes");
  const auto started = std::chrono::steady_clock::now();
  for (const char* name : {"zero.json", "fifo.json", "folder.json"}) {
    auto read = ReadRegularFile(Path(name), 1024);
    ASSERT_FALSE(read.has_value()) << name;
    EXPECT_EQ(read.error().message(), Path(name) + " não é um arquivo comum");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "a FIFO must not block";
  EXPECT_FALSE(ReadRegularFile(Path("absent.json"), 1024).has_value());
}

// Removing the escape byte is enough to disarm a terminal sequence, so its printable remainder
// stays visible as text. Newline and tab are kept, while carriage return goes.
TEST(PrintableText, DropsControlCharactersFromOutsideText) {
  // Some literals are split because a hex escape takes in as many hex digits as follow it: without
  // the split, the 31 after \x9b would become part of the escape. The two-byte form of U+009B is a
  // control character and is dropped, but a lone \x9b byte is invalid UTF-8 and becomes U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"senha inválida", "senha inválida"},
      {"título\x1b]0;pwned\x07 e tela\x1b[2J\x1b[H limpa", "título]0;pwned e tela[2J[H limpa"},
      {"linha 1\nlinha 2\tcom tab\r\n", "linha 1\nlinha 2\tcom tab\n"},
      {"c1 \xc2\x9b" "31m e del \x7f", "c1 31m e del "},
      {"byte solto \x9b fim", "byte solto \xEF\xBF\xBD fim"},
      {std::string("nul\0fim", 7), "nulfim"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(PrintableText(input), expected) << input;
  EXPECT_TRUE(IsValidUTF8("Documentos/Zelvo ação"));
  EXPECT_FALSE(IsValidUTF8("/home/u/Vault-\xff"));
}

// For one-line fields a line break becomes a space instead of staying: \r\n gives two spaces, one
// for each character. The same holds for tab, vertical tab, form feed, U+0085, U+2028 and U+2029,
// while escape and bell are simply dropped.
TEST(PrintableText, OneLineFieldsCannotPrintALineOfTheirOwn) {
  const std::pair<std::string, std::string> cases[] = {
      {"a@b\r\nUsuário: root", "a@b  Usuário: root"},
      {"nome\tcom tab", "nome com tab"},
      {"vt\v ff\f nel\xc2\x85 ls\xe2\x80\xa8 ps\xe2\x80\xa9.", "vt  ff  nel  ls  ps ."},
      {"título\x1b]0;pwned\x07 fim", "título]0;pwned fim"},
      {"byte solto \x9b", "byte solto \xEF\xBF\xBD"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(PrintableLine(input), expected) << input;
}

// Every invalid byte counts as one character, as ValidUTF8 replaces each.
TEST(PrintableText, CharacterLengthReadsOneCharacter) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"a\xc3\xa7", 1},
      {"\xc3\xa7" "a", 2},
      {"\xe2\x82\xac", 3},
      {"\xf0\x9f\x90\xa2", 4},
      {"\xc3", 1},              // cut short
      {"\xc0\xaf", 1},         // overlong "/"
      {"\xed\xa0\x80", 1},    // a surrogate
      {"\xf4\x90\x80\x80", 1},  // past U+10FFFF
      {"\xa7", 1},              // a lone continuation byte
  };
  // The length is in bytes and covers the first character alone. Malformed sequences give 1 and
  // not 0, so a loop stepping through bad text still moves forward; empty text gives 0, so such a
  // loop must test for the end itself.
  for (const auto& [text, length] : cases) EXPECT_EQ(CharacterLength(text), length) << text;
}

}  // namespace
}  // namespace zelvo::utils
