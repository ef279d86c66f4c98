// Message digests in lower-case hexadecimal (libcrypto EVP).
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

// 64 hexadecimal characters: checksums of written and synchronised content.
std::string SHA256Hex(std::string_view data);

// 40 hexadecimal characters, for identifiers that other programs derive the
// same way (not for security).
std::string SHA1Hex(std::string_view data);

}  // namespace zelvo::utils
