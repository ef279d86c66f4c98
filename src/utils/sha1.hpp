// SHA-1 digests in lower-case hexadecimal, for identifiers that other
// programs derive the same way (not for security).
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

// 40 lower-case hexadecimal characters.
std::string SHA1Hex(std::string_view data);

}  // namespace zelvo::utils
