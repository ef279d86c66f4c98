// Test helpers shared by every unit test program: an environment variable
// changed for one scope, and a temporary folder removed at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvo::testing {

// Environment variables changed for one scope and restored at its end. The
// one definition for every package's tests: they share one test program.
class ScopedEnv {
 public:
  // nullopt removes the variable for the scope.
  ScopedEnv(std::string name, std::optional<std::string> value) { Change(std::move(name), value); }
  // Several at once: ScopedEnv env({{"NO_COLOR", std::nullopt}, {"TERM", "xterm"}}).
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) Change(name, value);
  }
  ~ScopedEnv() {
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) Set(saved->first, saved->second);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Change(std::string name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(std::move(name), old ? std::optional<std::string>(old) : std::nullopt);
    Set(saved_.back().first, value);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

}  // namespace zelvo::testing
