// Gathering a bootstrap request from the command's flags, or from a short
// wizard for what the flags leave out.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "bootstrap/request.hpp"
#include "cmd/command.hpp"
#include "config/setup.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

struct bootstrapOptions {
  std::string project;
  std::string name;
  std::string runtime;
  std::string destination;
  std::string workspaceID;
  std::string workspaceName;
  std::string workspacePath;
  std::string generate;
  std::string only;
  bool all = false;
  bool yes = false;
  bool dangerousReadonly = false;
  bool dryRun = false;
  bool verbose = false;
  bool nonInteractive = false;
  // Which of the flags whose presence matters were given.
  bool generateGiven = false;
  bool onlyGiven = false;
  bool dangerousReadonlyGiven = false;
};

// Whether `path` is an existing folder whose .zelvo/workspace.json binds it
// to `workspace_id`: only then may a workspace's local path that the service
// sent be written into without asking.
bool workspaceFolderBound(std::string_view path, std::string_view workspace_id);

// The document key a word means, "all" for all six, nullopt for none.
std::optional<std::string> normalizeBootstrapItem(std::string_view word);

// The documents the flags select; nullopt when the flags select none.
Result<std::optional<std::map<std::string, bool>>> bootstrapItemsFromFlags(const bootstrapOptions& options);

// `project_dir` holds the run records (.zelvo/bootstrap): the wizard offers
// the name and runtime of the last run over the chosen folder.
Result<bootstrap::BootstrapRequest> collectBootstrapRequest(const ContextPtr& ctx, const bootstrapOptions& options,
                                                       const config::Setup& setup, const std::string& project_dir,
                                                       std::ostream& out);

// The document labels in their fixed order, joined by ", ".
std::string bootstrapDocumentsText(const std::map<std::string, bool>& items);

}  // namespace zelvo::cmd
