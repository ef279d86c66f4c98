/*
 * Checks how raw terminal bytes are decoded into keys. ReadKey pulls bytes from a ByteSource, so a
 * string can stand in for the terminal; Decode calls it until the end of input and collects the
 * keys, whose kinds and texts are compared with a table. A second source that always fails shows
 * that read errors reach the caller.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/keys.hpp"

namespace zelvo::ui {
namespace {

// Bytes from a string; "waiting" for a byte past the end finds none.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  Result<std::optional<unsigned char>> Next() override {
    // An empty optional means that no byte is there, which is different from an error.
    if (at_ >= bytes_.size()) return std::nullopt;
    // Where char is signed, a byte such as 0xff would be negative; the cast keeps it at 255.
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  // The time limit is ignored, so a lone escape or a cut character is settled at once and the
  // tests never wait.
  Result<std::optional<unsigned char>> NextWithin(std::chrono::milliseconds) override { return Next(); }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

std::vector<Key> Decode(const std::string& bytes) {
  StringSource source(bytes);
  std::vector<Key> keys;
  while (true) {
    auto key = ReadKey(source);
    EXPECT_TRUE(key.has_value());
    // The end marker is not added to the list, so the tables leave it out. Stopping on an error as
    // well keeps a failing source from looping forever.
    if (!key || key->kind == KeyKind::EndOfInput) return keys;
    keys.push_back(*key);
  }
}

struct KeyCase {
  std::string name;
  std::string bytes;
  std::vector<KeyKind> kinds;
  std::vector<std::string> texts;  // of the Char and Space keys, in order
};

class ReadKeyCases : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ReadKeyCases, DecodesTheBytes) {
  const KeyCase& c = GetParam();
  std::vector<Key> keys = Decode(c.bytes);
  std::vector<KeyKind> kinds;
  std::vector<std::string> texts;
  for (const Key& key : keys) {
    kinds.push_back(key.kind);
    if (key.kind == KeyKind::Char || key.kind == KeyKind::Space) texts.push_back(key.text);
  }
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(texts, c.texts);
}

using K = KeyKind;
// An unknown sequence is consumed whole: "\x1b[3~x" gives one Other and then the letter x, not
// stray "3" and "~" keys. An arrow with a modifier is Other too, although it ends in A like the
// plain one. An invalid byte costs only itself, so the "a" after 0xff is kept; that "a" is a
// separate literal because the hex escape would otherwise absorb it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadKeyCases,
    ::testing::Values(
        KeyCase{"letras", "ab", {K::Char, K::Char}, {"a", "b"}},
        KeyCase{"acentos_utf8", "ã€😀", {K::Char, K::Char, K::Char}, {"ã", "€", "😀"}},
        KeyCase{"espaco", " ", {K::Space}, {" "}},
        KeyCase{"enter_cr_e_lf", "\r\n", {K::Enter, K::Enter}, {}},
        KeyCase{"ctrl_c", "\x03", {K::Interrupt}, {}},
        KeyCase{"backspace_del_e_ctrl_h", "\x7f\x08", {K::Backspace, K::Backspace}, {}},
        KeyCase{"ctrl_u", "\x15", {K::ClearLine}, {}},
        KeyCase{"setas_csi", "\x1b[A\x1b[B\x1b[C\x1b[D", {K::Up, K::Down, K::Right, K::Left}, {}},
        KeyCase{"setas_ss3", "\x1bOA\x1bOB", {K::Up, K::Down}, {}},
        KeyCase{"ctrl_seta_nao_e_seta", "\x1b[1;5A", {K::Other}, {}},
        KeyCase{"delete_ignorado", "\x1b[3~x", {K::Other, K::Char}, {"x"}},
        KeyCase{"esc_sozinho", "\x1b", {K::Other}, {}},
        KeyCase{"alt_letra", "\x1bx", {K::Other}, {}},
        KeyCase{"controle_qualquer", "\x01\x04", {K::Other, K::Other}, {}},
        KeyCase{"utf8_invalido", "\xff" "a", {K::Other, K::Char}, {"a"}},
        KeyCase{"utf8_cortado", "\xc3", {K::Other}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ReadKey, EndOfInputWhenNothingIsLeft) {
  StringSource source("");
  auto key = ReadKey(source);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->kind, KeyKind::EndOfInput);
}

class FailingSource : public ByteSource {
 public:
  // NextWithin forwards to this method, so the error appears whichever way ReadKey asks for its
  // byte.
  Result<std::optional<unsigned char>> Next() override { return Fail("falha ao ler o terminal: E/S"); }
  Result<std::optional<unsigned char>> NextWithin(std::chrono::milliseconds) override { return Next(); }
};

TEST(ReadKey, ReadErrorsAreReturned) {
  FailingSource source;
  auto key = ReadKey(source);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message(), "falha ao ler o terminal: E/S");
}

}  // namespace
}  // namespace zelvo::ui
