// Shared pieces of the write-session tests: a temporary project folder, a
// scripted conflict resolver and a picture of a folder tree.
#pragma once

#include "../support/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/digest.hpp"
#include "utils/json.hpp"
#include "utils/time_format.hpp"
#include "write/conflict_resolver.hpp"

namespace zelvo::write::write_testing {

using zelvo::testing::ReadAll;
using zelvo::testing::WriteAll;
// The tests compare against what the session computes with these.
using utils::Clock;
using utils::DumpJSON;
using utils::FormatFolderStamp;
using utils::FormatRFC3339;
using utils::ParseJSON;
using utils::SHA256Hex;
using utils::TimePoint;

inline void MakeDirWithChild(const std::string& path) {
  std::filesystem::create_directories(path);
  WriteAll(path + "/dentro.txt", "conteúdo da pasta\n");
}

inline bool IsDirectory(const std::string& path) { return std::filesystem::is_directory(path); }
inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Every path below `root` with its content ("<dir>" for folders, "-> x" for links).
inline std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  if (!Exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // lexically: relative() would resolve links and mistake a link for its target
    std::string relative = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      tree[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[relative] = "<dir>";
    } else {
      tree[relative] = ReadAll(entry.path().string());
    }
  }
  return tree;
}

// A fresh folder per test: <tmp>/project is the project, <tmp>/vault a folder
// outside it.
class TempWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-write-session-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    project_ = root_ + "/project";
    vault_ = root_ + "/vault";
    std::filesystem::create_directories(project_);
    std::filesystem::create_directories(vault_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string P(const std::string& relative) const { return project_ + "/" + relative; }
  std::string V(const std::string& relative) const { return vault_ + "/" + relative; }

  std::string root_;
  std::string project_;
  std::string vault_;
};

// A write's outcome without the path it landed on, to be handled like
// EnsureDir's.
inline Result<void> WithoutLandedPath(const Result<std::string>& written) {
  if (!written) return Fail(written.error());
  return {};
}

// A fixed session start, so that backup folders can be named in advance.
inline TimePoint FixedNow() { return Clock::from_time_t(1767225600); }
inline std::string FixedStamp() { return FormatFolderStamp(FixedNow()); }

// Answers from scripts, in order, and records every question. A question
// with no scripted answer left fails the test.
class ScriptedResolver : public ConflictResolver {
 public:
  std::deque<Result<WriteStrategy>> file_answers;
  std::deque<Result<WriteStrategy>> dir_answers;
  std::deque<Result<bool>> confirm_answers;
  std::vector<std::string> questions;

  Result<bool> ConfirmProtected(const std::string& path) override {
    questions.push_back("confirm " + path);
    if (confirm_answers.empty()) {
      ADD_FAILURE() << "unexpected protected confirmation for " << path;
      return false;
    }
    auto answer = confirm_answers.front();
    confirm_answers.pop_front();
    return answer;
  }
  Result<WriteStrategy> ResolveDir(const std::string& path, bool is_protected) override {
    return Next(dir_answers, "dir", path, is_protected);
  }
  Result<WriteStrategy> ResolveFile(const std::string& path, bool is_protected) override {
    return Next(file_answers, "file", path, is_protected);
  }

  bool AllAnswersUsed() const { return file_answers.empty() && dir_answers.empty() && confirm_answers.empty(); }

 private:
  Result<WriteStrategy> Next(std::deque<Result<WriteStrategy>>& answers, const std::string& kind,
                             const std::string& path, bool is_protected) {
    questions.push_back(kind + " " + path + (is_protected ? " protected" : ""));
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << kind << " question for " << path;
      return WriteStrategy("preserve");
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace zelvo::write::write_testing
