/*
 * Hashes text with nettle and spells the digest in hexadecimal; the one-shot SHA-256 is a stream
 * fed once, so both routes give the same text.
 */
#include "utils/digest.hpp"

#include <nettle/sha1.h>

namespace zelvo::utils {
namespace {

std::string Hex(const std::uint8_t* digest, std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    // High half first, leading zeros kept: byte 0x0a becomes "0a", so the text has exactly two
    // characters per byte.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}

const std::uint8_t* Bytes(std::string_view data) { return reinterpret_cast<const std::uint8_t*>(data.data()); }

}  // namespace

std::string SHA256Hex(std::string_view data) {
  SHA256Stream stream;
  stream.Update(data);
  return stream.HexDigest();
}

std::string SHA1Hex(std::string_view data) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, data.size(), Bytes(data));
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
  return Hex(digest, SHA1_DIGEST_SIZE);
}

SHA256Stream::SHA256Stream() { sha256_init(&context_); }

void SHA256Stream::Update(std::string_view data) { sha256_update(&context_, data.size(), Bytes(data)); }

std::string SHA256Stream::HexDigest() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  // Nettle also resets the context here, which is why the stream can take new data without another
  // init.
  sha256_digest(&context_, SHA256_DIGEST_SIZE, digest);
  return Hex(digest, SHA256_DIGEST_SIZE);
}

}  // namespace zelvo::utils
