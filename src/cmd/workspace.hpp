// The workspace commands: list, create, invite, accept, members and sync of
// team workspaces on Zelvo Cloud.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "cloud/client.hpp"
#include "cloud/session.hpp"
#include "cmd/edges.hpp"
#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::cmd {

// The flags of the six commands (each command binds the ones it has).
struct WorkspaceOptions {
  std::string api_url;               // --api-url
  std::string workspace_id;           // --workspace
  std::string name;                  // --name
  std::string slug;                  // --slug
  std::string email;                 // --email
  std::string role = "contributor";  // --role
  std::string token;                 // --token
  std::string vault_path;            // --vault
  bool dry_run = false;              // --dry-run
  std::string config_file;           // the shell's --config (sync reads the setup it names)
};

struct WorkspaceClient {
  cloud::Client client;
  cloud::Session session;
};

// The stored session and a client for --api-url, else the session's
// address (which --api-url then replaces in the session).
Result<WorkspaceClient> WorkspaceCloudClient(const Edges& edges, const WorkspaceOptions& options);

// --workspace trimmed, else asked for.
Result<std::string> RequiredWorkspaceID(const WorkspaceOptions& options);

// "key: value" (value in its %v form) when the object has the member.
void PrintMapValue(std::ostream& out, const utils::Json& object, std::string_view key);

// Each prints on the edges' output; a refreshed session that could not be
// stored is a warning on the edges' error stream.
Result<void> RunWorkspaceList(const Edges& edges, const WorkspaceOptions& options);
Result<void> RunWorkspaceCreate(const Edges& edges, const WorkspaceOptions& options);
Result<void> RunWorkspaceInvite(const Edges& edges, const WorkspaceOptions& options);
Result<void> RunWorkspaceAccept(const Edges& edges, const WorkspaceOptions& options);
Result<void> RunWorkspaceMembers(const Edges& edges, const WorkspaceOptions& options);
Result<void> RunWorkspaceSync(const Edges& edges, const WorkspaceOptions& options);

}  // namespace zelvo::cmd
