// Shared pieces of the provisioning tests (agents, claude, codex, mcp): a
// temporary home with the runtime folders pointed inside it, file helpers,
// running a program, reading TOML with Python's tomllib, and a conflict
// resolver that always gives the same answers.
#pragma once

#include "files.hpp"

#include "scoped_env.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "edges/environment.hpp"
#include "config/setup.hpp"
#include "utils/json.hpp"
#include "utils/process.hpp"
#include "write/conflict_resolver.hpp"
#include "write/plain_writer.hpp"

namespace zelvo::testing {



inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

inline bool IsSymlink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The permission bits of the file (links followed).
inline unsigned ModeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Every path below `root` with its content ("<dir>" for folders).
inline std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  if (!Exists(root)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = std::filesystem::relative(entry.path(), root).string();
    tree[relative] = entry.is_directory() ? "<dir>" : ReadAll(entry.path().string());
  }
  return tree;
}

// A fresh folder per test with HOME, ZELVO_CLAUDE_HOME and CODEX_HOME
// pointed inside it (and APPDATA and CLAUDE_CONFIG_DIR unset), restored
// afterwards.
class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvo-provision-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ + "/home";
    project_ = root_ + "/project";
    vault_ = root_ + "/vault";
    claude_ = home_ + "/.claude";
    codex_ = home_ + "/.codex";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(project_);
    env_.emplace_back(std::make_unique<ScopedEnv>("HOME", home_));
    env_.emplace_back(std::make_unique<ScopedEnv>("ZELVO_CLAUDE_HOME", claude_));
    env_.emplace_back(std::make_unique<ScopedEnv>("CODEX_HOME", codex_));
    env_.emplace_back(std::make_unique<ScopedEnv>("APPDATA", std::nullopt));
    env_.emplace_back(std::make_unique<ScopedEnv>("CLAUDE_CONFIG_DIR", std::nullopt));
    environment_ = edges::Environment(
        edges::Environment::Variables{{"HOME", home_}, {"ZELVO_CLAUDE_HOME", claude_}, {"CODEX_HOME", codex_}});
  }
  void TearDown() override {
    env_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  config::Setup DefaultTestSetup() const {
    config::Setup setup = config::DefaultSetup(project_);
    setup.vault_path = vault_;
    return setup;
  }

  std::string C(const std::string& relative) const { return claude_ + "/" + relative; }
  std::string X(const std::string& relative) const { return codex_ + "/" + relative; }

  // The writer of a run that keeps no record (a plain repair, mcp-cloud).
  write::PlainWriter plain_;
  std::string root_, home_, project_, vault_, claude_, codex_;
  // The command's environment the code under test is handed; the process's
  // copy above is for what still reads the process (the search path).
  edges::Environment environment_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

struct Ran {
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

inline Ran RunProgram(const std::string& program, std::vector<std::string> args,
                      std::optional<std::string> stdin_text = std::nullopt) {
  utils::ProcessSpec spec;
  spec.program = program;
  spec.args = std::move(args);
  spec.stdin_text = std::move(stdin_text);
  spec.out.capture = true;
  spec.err.capture = true;
  spec.group = utils::ProcessGroup::kOwn;
  utils::ProcessResult result = utils::RunProcess(spec);
  return {result.exit_code, result.stdout_text, result.stderr_text};
}

// The TOML files as Python's tomllib reads them, as JSON, in one run of
// Python; a file it rejects fails the test and reads as null.
inline std::vector<utils::Json> ParseTOMLFilesWithPython(const std::vector<std::string>& paths) {
  std::vector<std::string> args = {"-c",
                                   "import json, sys, tomllib\n"
                                   "for path in sys.argv[1:]:\n"
                                   "    try:\n"
                                   "        with open(path, 'rb') as f:\n"
                                   "            print(json.dumps(tomllib.load(f)))\n"
                                   "    except Exception as error:\n"
                                   "        print(json.dumps({'tomllib error': str(error)}))\n"};
  args.insert(args.end(), paths.begin(), paths.end());
  Ran ran = RunProgram("python3", args);
  std::vector<utils::Json> documents;
  std::istringstream lines(ran.out);
  std::string line;
  for (const std::string& path : paths) {
    auto parsed = std::getline(lines, line) ? utils::ParseJSON(line) : Result<utils::Json>(utils::Json());
    if (!parsed || !parsed->is_object() || parsed->contains("tomllib error")) {
      ADD_FAILURE() << "tomllib rejected " << path << ": " << (parsed ? parsed->dump() : line) << ran.err
                    << "\n--- file ---\n" << ReadAll(path);
      documents.emplace_back(nullptr);
      continue;
    }
    documents.push_back(std::move(*parsed));
  }
  return documents;
}

inline utils::Json ParseTOMLWithPython(const std::string& path) { return ParseTOMLFilesWithPython({path})[0]; }

// Gives the same answer to every question and counts them.
class FixedResolver : public write::ConflictResolver {
 public:
  FixedResolver(write::WriteStrategy dir_answer, write::WriteStrategy file_answer)
      : dir_answer_(std::move(dir_answer)), file_answer_(std::move(file_answer)) {}

  Result<bool> ConfirmProtected(const std::string&) override { return false; }
  Result<write::WriteStrategy> ResolveDir(const std::string& path, bool) override {
    dir_questions.push_back(path);
    return dir_answer_;
  }
  Result<write::WriteStrategy> ResolveFile(const std::string& path, bool) override {
    file_questions.push_back(path);
    return file_answer_;
  }

  std::vector<std::string> dir_questions;
  std::vector<std::string> file_questions;

 private:
  write::WriteStrategy dir_answer_;
  write::WriteStrategy file_answer_;
};

}  // namespace zelvo::testing
