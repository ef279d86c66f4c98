/*
 * Checks the SHA-256 and SHA-1 helpers against known digests, and the streaming form against the
 * one-call form.
 */
#include <string>

#include <gtest/gtest.h>

#include "utils/digest.hpp"

namespace zelvo::utils {
namespace {

// Published test vectors (FIPS 180), and a text longer than one block.
TEST(Digest, MatchesPublishedVectors) {
  struct Case {
    std::string input;
    std::string sha256;
    std::string sha1;
  };
  // Both hashes work on 64-byte blocks: 1000 bytes fill 15 of them and leave 40 over.
  const std::string long_input(1000, 'a');
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(SHA256Hex(c.input), c.sha256);
    EXPECT_EQ(SHA1Hex(c.input), c.sha1);
  }
  EXPECT_EQ(SHA256Hex(long_input), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST(Digest, AStreamInPiecesEqualsTheWhole) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
  SHA256Stream stream;
  // Pieces of 97 bytes do not line up with the 64-byte blocks, so the stream must carry partial
  // blocks between calls. 5000 bytes make 51 full pieces and a last one of 53, which substr
  // shortens by itself.
  for (std::size_t at = 0; at < text.size(); at += 97) stream.Update(std::string_view(text).substr(at, 97));
  EXPECT_EQ(stream.HexDigest(), SHA256Hex(text));
  // The stream starts over after a digest.
  stream.Update("abc");
  EXPECT_EQ(stream.HexDigest(), SHA256Hex("abc"));
}

}  // namespace
}  // namespace zelvo::utils
