#include "cloud/text.hpp"

#include <utf8proc.h>

namespace zelvo::cloud {

std::string ValidUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t rune = 0;
    auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                   static_cast<utf8proc_ssize_t>(text.size() - at), &rune);
    if (length <= 0) {
      out += "\xEF\xBF\xBD";
      at += 1;
    } else {
      out.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    }
  }
  return out;
}

}  // namespace zelvo::cloud
