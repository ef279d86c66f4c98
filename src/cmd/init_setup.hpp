// Collecting the setup of an init run, from flags or from questions.
#pragma once

#include <string>

#include "cmd/init_options.hpp"
#include "config/setup.hpp"
#include "edges/engine_edges.hpp"
#include "machine/preflight.hpp"
#include "ui/session.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

struct CollectedSetup {
  config::Setup setup;
  bool install_obsidian = false;
};

// The engine's programs tell whether Obsidian is there to be offered; its
// environment gives the default vault.
Result<CollectedSetup> CollectSetup(const InitOptions& options, const std::string& project_dir,
                                    const edges::EngineEdges& engine, ui::Session* screen);

// Makes sure the vault folder exists and is writable: in a dry run a missing
// folder is accepted as it is; otherwise it is created, after asking unless
// `create_without_asking`.
Result<void> EnsureVaultPath(const std::string& path, bool create_without_asking, bool dry_run,
                             ui::Session* screen);

}  // namespace zelvo::cmd
