// The workspace commands: list, create, invite, accept, members and sync of
// team workspaces on Zelvo Cloud.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "cloud/client.hpp"
#include "cloud/session.hpp"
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
};

struct workspaceClient {
  cloud::Client client;
  cloud::Session session;
};

// The stored session and a client for --api-url, else the session's
// address (which --api-url then replaces in the session).
Result<workspaceClient> workspaceCloudClient(const workspaceOptions& options);

// --workspace trimmed, else asked for.
Result<std::string> requiredWorkspaceID(const workspaceOptions& options);

// "key: value" (value in its %v form) when the object has the member.
void printMapValue(std::ostream& out, const utils::Json& object, std::string_view key);

Result<void> runWorkspaceList(const workspaceOptions& options, std::ostream& out);
Result<void> runWorkspaceCreate(const workspaceOptions& options, std::ostream& out);
Result<void> runWorkspaceInvite(const workspaceOptions& options, std::ostream& out);
Result<void> runWorkspaceAccept(const workspaceOptions& options, std::ostream& out);
Result<void> runWorkspaceMembers(const workspaceOptions& options, std::ostream& out);
Result<void> runWorkspaceSync(const workspaceOptions& options, std::ostream& out);

}  // namespace zelvo::cmd
