// SHA-256 digests in the lower-case hexadecimal form zelvo records.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

// 64 lower-case hexadecimal characters.
std::string SHA256Hex(std::string_view data);

}  // namespace zelvo::utils
