/*
 * Screens a text for control characters before it enters a request header.
 */
#include "cloud/text.hpp"

namespace zelvo::cloud {

bool IsHeaderSafe(std::string_view text) {
  // Unsigned matters: as a negative signed char, a UTF-8 byte such as 0xc3 would count as below
  // 0x20.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace zelvo::cloud
