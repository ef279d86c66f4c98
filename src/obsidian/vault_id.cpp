#include "obsidian/vault_id.hpp"

#include <utf8proc.h>

#include "utils/clean_path.hpp"
#include "utils/digest.hpp"

namespace zelvo::obsidian {
namespace {

constexpr std::size_t kIDLength = 16;

// Lower-cases every letter, not only ASCII ones, so that "/Vaults/Ação" and
// "/vaults/ação" share an id. Bytes that are not UTF-8 become U+FFFD.
std::string LowerUnicode(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t offset = 0;
  const auto size = static_cast<utf8proc_ssize_t>(text.size());
  while (offset < size) {
    utf8proc_int32_t code_point = 0;
    utf8proc_ssize_t length = utf8proc_iterate(bytes + offset, size - offset, &code_point);
    if (length <= 0) {
      code_point = 0xFFFD;
      length = 1;
    }
    utf8proc_uint8_t encoded[4];
    utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(code_point), encoded);
    lower.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
    offset += length;
  }
  return lower;
}

}  // namespace

std::string VaultID(const std::string& path) {
  return utils::SHA1Hex(LowerUnicode(utils::CleanPath(path))).substr(0, kIDLength);
}

}  // namespace zelvo::obsidian
