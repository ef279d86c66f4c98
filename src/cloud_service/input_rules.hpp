// The rules for the short texts people type: names, e-mails, passwords,
// slugs. Each fails with a 400 that says what is wrong.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::cloud_service {

inline constexpr std::size_t kMinPasswordBytes = 8;
inline constexpr std::size_t kMaxPasswordBytes = 1024;

// Trimmed; not blank (unless `optional`), at most `max_bytes`, no control
// characters. `what` names the field in the message ("nome").
Result<std::string> CleanLabel(std::string_view text, std::string_view what, std::size_t max_bytes,
                               bool optional = false);

// Trimmed and lower-cased (ASCII), one "@" between two non-empty parts, no
// blanks or control characters, at most 254 bytes.
Result<std::string> NormalizedEmail(std::string_view text);

Result<void> CheckPassword(std::string_view password);

// Lower-case ASCII letters, digits and dashes from a name ("Time Ágil" →
// "time-gil"); "workspace" when nothing is left. At most 64 characters.
std::string Slugify(std::string_view text);

// Whether a text has C0, DEL or C1 control characters.
bool HasControlCharacters(std::string_view text);

}  // namespace zelvo::cloud_service
