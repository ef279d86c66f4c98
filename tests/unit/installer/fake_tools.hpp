// Test support: a temporary home and a search path made only of links to
// the fake programs of tests/fixtures/fakebin, with their calls logged.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../utils/env_override.hpp"

namespace zelvo::testing {

using utils::testing::EnvOverride;
using utils::testing::TempFolder;

inline const std::string kFakeProgram = std::string(ZELVO_TEST_SOURCE_DIR) + "/tests/fixtures/fakebin/fake-program";

// The names every test may link; none of them may come from the folders the
// search-path refresh appends, or the tests would see the machine's tools.
inline const std::vector<std::string> kFakeNames = {"apt-get", "dnf",    "yum",   "pacman", "snap",    "sudo",
                                                    "npm",     "node",   "claude", "codex", "obsidian"};

class FakeToolsTest : public ::testing::Test {
 protected:
  ~FakeToolsTest() override {
    while (!overrides_.empty()) overrides_.pop_back();  // restore newest first
  }

  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    for (const char* shared : {"/usr/local/bin", "/opt/homebrew/bin"}) {
      for (const std::string& name : kFakeNames) {
        if (std::filesystem::exists(std::string(shared) + "/" + name)) {
          GTEST_SKIP() << "this machine has " << shared << "/" << name << ", which would hide the fakes";
        }
      }
    }
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(bin());
    Set("HOME", home());
    Set("PATH", bin());
    Set("FAKE_LOG", root_ / "calls.log");
    Set("FAKE_PM_BIN_DIR", std::nullopt);
    Set("FAKE_NPM_PREFIX", std::nullopt);
  }

  // Changes an environment variable until the end of the test.
  void Set(const std::string& name, std::optional<std::string> value) {
    overrides_.push_back(std::make_unique<EnvOverride>(name, std::move(value)));
  }

  void Link(const std::vector<std::string>& names) { LinkInto(bin(), names); }

  static void LinkInto(const std::string& folder, const std::vector<std::string>& names) {
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) std::filesystem::create_symlink(kFakeProgram, folder + "/" + name);
  }

  // The logged calls, "name arg arg", without the working folder.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    std::ifstream log(root_ / "calls.log");
    for (std::string line; std::getline(log, line);) calls.push_back(line.substr(0, line.find('\t')));
    return calls;
  }

  std::string home() const { return root_ / "home"; }
  std::string bin() const { return root_ / "bin"; }
  std::string npm_bin() const { return home() + "/.npm-global/bin"; }
  const TempFolder& root() const { return root_; }

 private:
  TempFolder root_{"zelvo-installer"};
  std::vector<std::unique_ptr<EnvOverride>> overrides_;
};

}  // namespace zelvo::testing
