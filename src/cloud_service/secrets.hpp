// The service's secrets: random tokens and identifiers, token digests, and
// password hashes (argon2id through libsodium's crypto_pwhash_str).
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"

namespace zelvo::cloud_service {

// 256 random bits as 64 hexadecimal characters: access, refresh and invite
// tokens. Only their digest is stored.
std::string NewToken();

// SHA-256 of a token in hexadecimal: what the database keeps of it.
std::string TokenDigest(std::string_view token);

// An identifier that says what it names: "ws_" and 128 random bits.
std::string NewID(std::string_view prefix);

// How much work one password hash costs. The defaults are libsodium's
// "interactive" limits (64 MiB); tests use the minimum.
struct PasswordCost {
  unsigned long long operations = 0;  // 0: crypto_pwhash_OPSLIMIT_INTERACTIVE
  std::size_t memory = 0;             // 0: crypto_pwhash_MEMLIMIT_INTERACTIVE
  static PasswordCost Minimum();
};

// The encoded argon2id hash, salt and parameters included.
Result<std::string> HashPassword(std::string_view password, const PasswordCost& cost);

// Whether the password matches the encoded hash. An empty hash checks
// against a fixed one, so that an unknown account costs the same time.
bool VerifyPassword(std::string_view password, const std::string& encoded);

}  // namespace zelvo::cloud_service
