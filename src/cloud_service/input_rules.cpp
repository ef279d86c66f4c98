/*
 * Trims, checks and converts short typed texts, measuring them in bytes. CleanLabel and
 * NormalizedEmail return a changed copy, which callers should use in place of the input;
 * CheckPassword only judges, and Slugify has no failure.
 */
#include "cloud_service/input_rules.hpp"

#include <cctype>

#include "cloud_service/service_error.hpp"
#include "utils/trim_space.hpp"

namespace zelvo::cloud_service {

bool HasControlCharacters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

Result<std::string> CleanLabel(std::string_view text, std::string_view what, std::size_t max_bytes, bool optional) {
  // Trimming comes first, so outer blanks do not count towards max_bytes and a text of blanks
  // counts as empty. A tab or line break inside the text is still refused.
  std::string clean(utils::TrimSpace(text));
  if (clean.empty() && !optional) return Fail(ServiceErrorf(400, "{} obrigatório", what));
  if (clean.size() > max_bytes) return Fail(ServiceErrorf(400, "{} com mais de {} bytes", what, max_bytes));
  if (HasControlCharacters(clean)) return Fail(ServiceErrorf(400, "{} com caractere de controle", what));
  return clean;
}

Result<std::string> NormalizedEmail(std::string_view text) {
  std::string email(utils::TrimSpace(text));
  for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t at = email.find('@');
  // This turns away "@x" (at is 0), "a@" (at + 1 equals the size, 2) and "a@b@c" (a second "@").
  bool shaped = !email.empty() && email.size() <= 254 && at != std::string::npos && at > 0 &&
                at + 1 < email.size() && email.find('@', at + 1) == std::string::npos;
  for (char c : email) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) shaped = false;
  }
  if (!shaped || HasControlCharacters(email)) return Fail(ServiceError(400, "e-mail inválido"));
  return email;
}

// The password is judged exactly as given, without trimming; lengths of exactly 8 and 1024 bytes
// pass.
Result<void> CheckPassword(std::string_view password) {
  if (password.size() < kMinPasswordBytes) {
    return Fail(ServiceErrorf(400, "a senha deve ter ao menos {} caracteres", kMinPasswordBytes));
  }
  if (password.size() > kMaxPasswordBytes) {
    return Fail(ServiceErrorf(400, "a senha deve ter no máximo {} bytes", kMaxPasswordBytes));
  }
  return {};
}

// Runs of separators collapse into one dash and other characters vanish: "Notas -- v.2!" gives
// "notas-v-2". Different names can give the same slug, so the result alone is not unique.
std::string Slugify(std::string_view text) {
  std::string slug;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) && byte < 0x80) {
      slug += static_cast<char>(std::tolower(byte));
    } else if ((c == ' ' || c == '-' || c == '_' || c == '.') && !slug.empty() && slug.back() != '-') {
      slug += '-';
    }
    if (slug.size() >= 64) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "workspace" : slug;
}

}  // namespace zelvo::cloud_service
