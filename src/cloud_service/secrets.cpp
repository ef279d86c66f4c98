/*
 * Makes random tokens and identifiers and hashes and checks passwords. Tokens and identifiers come
 * from RandomHex, and the functions that call libsodium first go through EnsureSodium. Tokens are
 * random enough for a plain SHA-256 digest, while passwords get the slow, salted hash.
 */
#include "cloud_service/secrets.hpp"

#include <sodium.h>

#include <array>
#include <mutex>

#include "utils/digest.hpp"

namespace zelvo::cloud_service {
namespace {

void EnsureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no safe randomness: nothing may be issued
  });
}

std::string RandomHex(std::size_t bytes) {
  EnsureSodium();
  // Room for at most 64 bytes, and for their 128 digits with the closing NUL; a larger request
  // would overrun the buffer.
  std::array<unsigned char, 64> buffer{};
  randombytes_buf(buffer.data(), bytes);
  std::array<char, 129> hex{};
  sodium_bin2hex(hex.data(), hex.size(), buffer.data(), bytes);
  return std::string(hex.data(), bytes * 2);
}

// A hash of a password nobody knows, checked when the account does not exist.
const std::string& DecoyHash() {
  // Computed once, on first use, at the default cost, so checking it takes about as long as
  // checking an account's hash made at that cost.
  static const std::string decoy = [] {
    Result<std::string> hash = HashPassword(RandomHex(16), PasswordCost{});
    return hash ? *hash : std::string();
  }();
  return decoy;
}

}  // namespace

std::string NewToken() { return RandomHex(32); }

std::string TokenDigest(std::string_view token) { return utils::SHA256Hex(token); }

std::string NewID(std::string_view prefix) { return std::string(prefix) + "_" + RandomHex(16); }

PasswordCost PasswordCost::Minimum() {
  return PasswordCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

Result<std::string> HashPassword(std::string_view password, const PasswordCost& cost) {
  EnsureSodium();
  std::array<char, crypto_pwhash_STRBYTES> encoded{};
  unsigned long long operations = cost.operations != 0 ? cost.operations : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t memory = cost.memory != 0 ? cost.memory : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (crypto_pwhash_str(encoded.data(), password.data(), password.size(), operations, memory) != 0) {
    return Fail("não foi possível calcular o hash da senha (memória insuficiente)");
  }
  // The encoded text ends in a NUL, where this constructor stops, leaving out the unused rest of
  // the array.
  return std::string(encoded.data());
}

bool VerifyPassword(std::string_view password, const std::string& encoded) {
  EnsureSodium();
  const std::string& checked = encoded.empty() ? DecoyHash() : encoded;
  if (checked.empty()) return false;
  bool matches = crypto_pwhash_str_verify(checked.c_str(), password.data(), password.size()) == 0;
  // Without a stored hash the answer is false even if the password should match the decoy.
  return matches && !encoded.empty();
}

}  // namespace zelvo::cloud_service
