#include "utils/process_environment.hpp"

#include <cstdlib>

extern char** environ;

namespace zelvo::utils {

std::mutex& ProcessEnvironmentLock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  std::lock_guard guard(ProcessEnvironmentLock());
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string SearchPath() { return GetEnvironment("PATH").value_or(""); }

std::vector<std::string> EnvironmentEntries() {
  std::lock_guard guard(ProcessEnvironmentLock());
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace zelvo::utils
