/*
 * Hands out copies of environment values made while one mutex is held, so a later rewrite under
 * that lock cannot change a string a caller already has.
 */
#include "utils/process_environment.hpp"

#include <cstdlib>

#include "utils/trim_space.hpp"

extern char** environ;

namespace zelvo::utils {

std::mutex& ProcessEnvironmentLock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  // The mutex is not recursive, so a caller must not already hold it here.
  std::lock_guard guard(ProcessEnvironmentLock());
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string EnvironmentText(const std::string& name) { return GetEnvironment(name).value_or(""); }

std::string TrimmedEnvironment(const std::string& name) { return std::string(TrimSpace(EnvironmentText(name))); }

std::string SearchPath() { return EnvironmentText("PATH"); }

std::vector<std::string> EnvironmentEntries() {
  std::lock_guard guard(ProcessEnvironmentLock());
  std::vector<std::string> entries;
  // environ can itself be null, for instance after clearenv; that yields an empty list.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace zelvo::utils
