// Gathering a bootstrap request from the command's flags, or from a short
// wizard for what the flags leave out.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "bootstrap/request.hpp"
#include "cmd/command.hpp"
#include "cmd/edges.hpp"
#include "config/setup.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

struct BootstrapOptions {
  std::string project;
  std::string name;
  std::string runtime;
  std::string destination;
  std::string workspace_id;
  std::string workspace_name;
  std::string workspace_path;
  std::string generate;
  std::string only;
  bool all = false;
  bool yes = false;
  bool dangerous_readonly = false;
  bool dry_run = false;
  bool verbose = false;
  bool non_interactive = false;
  std::string config_file;  // the shell's --config
  // Which of the flags whose presence matters were given.
  bool generate_given = false;
  bool only_given = false;
  bool dangerous_readonly_given = false;
};

// Whether `path` is an existing folder whose .zelvo/workspace.json binds it
// to `workspace_id`: only then may a workspace's local path that the service
// sent be written into without asking.
bool WorkspaceFolderBound(std::string_view path, std::string_view workspace_id);

// The document key a word means, "all" for all six, nullopt for none.
std::optional<std::string> NormalizeBootstrapItem(std::string_view word);

// The documents the flags select; nullopt when the flags select none.
Result<std::optional<std::map<std::string, bool>>> BootstrapItemsFromFlags(const BootstrapOptions& options);

// `project_dir` holds the run records (.zelvo/bootstrap): the wizard offers
// the name and runtime of the last run over the chosen folder. The wizard
// prints on the edges' output and lists the account's workspaces through them.
Result<bootstrap::BootstrapRequest> CollectBootstrapRequest(const Edges& edges, const BootstrapOptions& options,
                                                       const config::Setup& setup, const std::string& project_dir);

// `zelvo bootstrap`: the setup, the request, the user's consent to the
// runtime's token usage (unless --yes), then the run, printed on the edges'
// output; a dry run stops after printing the request.
Result<void> RunBootstrapCLI(const Edges& edges, const BootstrapOptions& options);

// The document labels in their fixed order, joined by ", ".
std::string BootstrapDocumentsText(const std::map<std::string, bool>& items);

}  // namespace zelvo::cmd
