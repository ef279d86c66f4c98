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
struct workspaceOptions {
  std::string apiURL;       // --api-url
  std::string workspaceID;  // --workspace
  std::string name;         // --name
  std::string slug;         // --slug
  std::string email;        // --email
  std::string role = "contributor";  // --role
  std::string token;        // --token
  std::string vaultPath;    // --vault
  bool dryRun = false;      // --dry-run
  std::string configFile;   // the shell's --config (sync reads the setup it names)
};

struct workspaceClient {
  cloud::Client client;
  cloud::Session session;
};

// The stored session and a client for --api-url, else the session's
// address (which --api-url then replaces in the session).
Result<workspaceClient> workspaceCloudClient(const Edges& edges, const workspaceOptions& options);

// --workspace trimmed, else asked for.
Result<std::string> requiredWorkspaceID(const workspaceOptions& options);

// "key: value" (value in its %v form) when the object has the member.
void printMapValue(std::ostream& out, const utils::Json& object, std::string_view key);

// Each prints on the edges' output; a refreshed session that could not be
// stored is a warning on the edges' error stream.
Result<void> runWorkspaceList(const Edges& edges, const workspaceOptions& options);
Result<void> runWorkspaceCreate(const Edges& edges, const workspaceOptions& options);
Result<void> runWorkspaceInvite(const Edges& edges, const workspaceOptions& options);
Result<void> runWorkspaceAccept(const Edges& edges, const workspaceOptions& options);
Result<void> runWorkspaceMembers(const Edges& edges, const workspaceOptions& options);
Result<void> runWorkspaceSync(const Edges& edges, const workspaceOptions& options);

}  // namespace zelvo::cmd
