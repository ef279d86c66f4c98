// Message digests in lower-case hexadecimal (libnettle, linked statically:
// it costs nothing at start-up and uses the processor's SHA instructions).
#pragma once

#include <nettle/sha2.h>

#include <string>
#include <string_view>

namespace zelvo::utils {

// 64 hexadecimal characters: checksums of written and synchronised content.
std::string SHA256Hex(std::string_view data);

// 40 hexadecimal characters, for identifiers that other programs derive the
// same way (not for security).
std::string SHA1Hex(std::string_view data);

// SHA-256 of data that arrives in pieces (a download).
class SHA256Stream {
 public:
  SHA256Stream();
  void Update(std::string_view data);
  // The digest of everything given so far; the stream starts over after it.
  std::string HexDigest();

 private:
  sha256_ctx context_;
};

}  // namespace zelvo::utils
