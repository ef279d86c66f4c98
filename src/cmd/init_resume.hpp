// Resume files: .zelvo/resume/<id>.json, left by an interrupted installation
// so that a new process (with a fresh PATH) can finish it without questions.
#pragma once

#include <string>
#include <vector>

#include "config/setup.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

struct InitResumeOptions {
  std::string runtime;
  bool force = false;
  bool safe = false;
  bool dry_run = false;
  bool skip_install = false;
  bool verbose = false;
  bool mcp_filesystem = false;
  bool mcp_memory = false;
};

struct InitResumeState {
  std::string id;
  std::string created_at;
  std::string project_dir;
  std::string stage;
  config::Setup setup;
  InitResumeOptions options;
  std::vector<std::string> pending;
};

// Reads <project>/.zelvo/resume/<id>.json; a blank project_dir in the file
// becomes `project_dir`.
Result<InitResumeState> LoadInitResume(const std::string& project_dir, const std::string& id);

}  // namespace zelvo::cmd
