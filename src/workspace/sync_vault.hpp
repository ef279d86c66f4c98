// Two-way synchronisation of a local folder (normally the vault) with a
// cloud workspace, with optimistic revisions: remote changes since the last
// known revision come in unless the local file changed too, local changes
// go out unless the service has a newer version; every version that cannot
// take its place is kept under AI/Conflicts, never discarded.
#pragma once

#include <string>

#include "cloud/access.hpp"
#include "utils/context.hpp"
#include "utils/error.hpp"
#include "workspace/sync_summary.hpp"

namespace zelvo::workspace {

inline const Error ErrSyncNeedsLogin =
    Sentinel("workspace.sync_needs_login",
             "login Zelvo Cloud obrigatório; execute `zelvo login` antes de sincronizar Workspace");

// Pulls, applies, scans, pushes and saves the manifest and then the state
// (a dry run reads the remote changes and saves and sends nothing). On
// failure `summary` holds what was counted before it, and neither the state
// nor the manifest is saved, so the next run pulls from the old revision.
// The session and the service are reached through `access`.
Result<void> SyncVault(const Context& ctx, const cloud::Access& access, const std::string& vault_path,
                       const std::string& workspace_id, const SyncOptions& options, SyncSummary& summary);

}  // namespace zelvo::workspace
