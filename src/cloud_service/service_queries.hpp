// Reads the service's operations share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cloud/workspace_records.hpp"
#include "cloud_service/store.hpp"

namespace zelvo::cloud_service {

// The workspace as `user_id` sees it (role, counts), or none when that user
// is not a member.
Result<std::optional<cloud::Workspace>> WorkspaceForUser(Connection& connection, const std::string& user_id,
                                                         std::string_view workspace_id);

// One membership of a workspace with its person, or none.
Result<std::optional<cloud::WorkspaceMember>> MemberByID(Connection& connection, std::string_view workspace_id,
                                                         std::string_view member_id);

}  // namespace zelvo::cloud_service
