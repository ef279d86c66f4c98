#include "utils/digest.hpp"

#include <openssl/evp.h>

namespace zelvo::utils {
namespace {

std::string HexDigest(std::string_view data, const EVP_MD* algorithm) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, algorithm, nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace

std::string SHA256Hex(std::string_view data) { return HexDigest(data, EVP_sha256()); }

std::string SHA1Hex(std::string_view data) { return HexDigest(data, EVP_sha1()); }

}  // namespace zelvo::utils
